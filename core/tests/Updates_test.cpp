#include "core/Updates.h"

#include <gtest/gtest.h>

#include <limits>

namespace ovra {
namespace {

namespace U = OvraUpdates;

// ---- versions ----

TEST(UpdatesVersion, ComparesNumberByNumber) {
    const struct {
        std::string_view candidate, current;
        bool newer;
    } rows[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"2", "10", false},
        {"1.a", "1.0", false},
        {"+2", "1", true},
        {"+2", "2", false},
        {"1", "1.-1", true},
        {"1.-1", "1", false},
        {"", "0", false},
        {"0.0.1", "", true},
        {"1..2", "1.2", false},
        {"1..3", "1.2", true},
        {"1.+", "1.0", false},
        {"1.+-1", "1.0", false},
        {"1.--1", "1.0", false},
        {"1. 2", "1.0", false},
        {"1.2b", "1.1", false},
        {"1.0.0.0.1", "1", true},
        {"9223372036854775807", "9223372036854775806", true},
        // Overflow reads as 0.
        {"9223372036854775808", "1", false},
        {"1.99999999999999999999", "1.1", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(U::isNewer(r.candidate, r.current), r.newer)
            << '"' << r.candidate << "\" vs \"" << r.current << '"';
}

// ---- manifest ----

TEST(UpdatesManifest, DecodesTheFourKeysAndIgnoresOthers) {
    const auto m = U::Manifest::decode(
        R"({"version":"1.4.2","url":"https://qeld.ai/a.zip","notes":"Fixes","critical":true,"x":[1]})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(*m, (U::Manifest{"1.4.2", "https://qeld.ai/a.zip", "Fixes", true}));
    EXPECT_TRUE(m->isCritical());

    const auto bare =
        U::Manifest::decode(R"({"version":"1.5","url":"u","notes":null,"critical":null})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(bare->notes, std::nullopt);
    EXPECT_EQ(bare->critical, std::nullopt);
    EXPECT_FALSE(bare->isCritical());

    for (const char* longest : {"123456789.1.1.1.1", "0", "01.2"})
        EXPECT_TRUE(U::isValidVersion(longest)) << longest;
}

TEST(UpdatesManifest, RejectsWrongShapesWithAReadableError) {
    const struct {
        std::string_view json;
        std::string_view mentions;
    } rows[] = {
        {R"({"url":"u"})", "\"version\""},
        {R"({"version":"1"})", "\"url\""},
        {R"({"version":1.4,"url":"u"})", "\"version\""},
        {R"({"version":"1","url":["u"]})", "\"url\""},
        {R"({"version":"1","url":"u","critical":"yes"})", "\"critical\""},
        {R"({"version":"1","url":"u","critical":1})", "\"critical\""},
        {R"({"version":"1","url":"u","notes":5})", "\"notes\""},
        {R"({"version":"1.5\nok","url":"u"})", "\"version\""},
        // A version is one to five dotted numbers of at most nine digits.
        {R"({"version":"","url":"u"})", "\"version\""},
        {R"({"version":"1..2","url":"u"})", "\"version\""},
        {R"({"version":".1","url":"u"})", "\"version\""},
        {R"({"version":"1.","url":"u"})", "\"version\""},
        {R"({"version":"+2","url":"u"})", "\"version\""},
        {R"({"version":"1.2b","url":"u"})", "\"version\""},
        {R"({"version":"1.0.0.0.0.1","url":"u"})", "\"version\""},
        {R"({"version":"1234567890","url":"u"})", "\"version\""},
        {R"({"version":"1 .2","url":"u"})", "\"version\""},
        {R"({"version":"1","url":"https://qeld.ai/a\r\n.zip"})", "\"url\""},
        {R"(["version","url"])", "object"},
        {R"({"version":"1","url":"u")", "malformed"},
        {"", "malformed"},
    };
    for (const auto& r : rows) {
        const auto m = U::Manifest::decode(r.json);
        ASSERT_FALSE(m) << r.json;
        EXPECT_NE(m.error().find("update manifest"), std::string::npos) << m.error();
        EXPECT_NE(m.error().find(r.mentions), std::string::npos) << m.error();
    }
}

// ---- trusted addresses ----

TEST(UpdatesTrust, OnlyHttpsOnTheMakersDomain) {
    const struct {
        std::string_view address;
        std::optional<std::string> trusted;
    } rows[] = {
        {"https://qeld.ai/ovra/Ovra-1.5.zip", "https://qeld.ai/ovra/Ovra-1.5.zip"},
        {"https://www.qeld.ai/ovra/a.zip", "https://www.qeld.ai/ovra/a.zip"},
        {"https://Www.Qeld.Ai/x?v=1#top", "https://www.qeld.ai/x?v=1#top"},
        {"https://qeld.ai", "https://qeld.ai"},
        {"https://qeld.ai:443/a.zip", "https://qeld.ai:443/a.zip"},
        {"https://qeld.ai/a%20b.zip", "https://qeld.ai/a%20b.zip"},
        {"https://qeld.ai/users/@me/a.zip", "https://qeld.ai/users/@me/a.zip"},
        // Other schemes, or the scheme not written exactly.
        {"http://qeld.ai/a.zip", std::nullopt},
        {"HTTPS://qeld.ai/a.zip", std::nullopt},
        {"file:///qeld.ai/a.zip", std::nullopt},
        {"https:qeld.ai/a.zip", std::nullopt},
        {"//qeld.ai/a.zip", std::nullopt},
        // Look-alike and other hosts.
        {"https://qeld.ai.evil.net/a.zip", std::nullopt},
        {"https://evilqeld.ai/a.zip", std::nullopt},
        {"https://download.qeld.ai/a.zip", std::nullopt},
        {"https://www.www.qeld.ai/a.zip", std::nullopt},
        {"https://qeld.ai./a.zip", std::nullopt},
        {"https://qeld%2Eai/a.zip", std::nullopt},
        {"https://[::1]/a.zip", std::nullopt},
        {"https:///a.zip", std::nullopt},
        // User names and passwords hide the real host, or have no place here.
        {"https://qeld.ai@evil.net/a.zip", std::nullopt},
        {"https://user:pw@qeld.ai/a.zip", std::nullopt},
        {"https://qeld.ai:443@evil.net/a.zip", std::nullopt},
        // Ports other than the default.
        {"https://qeld.ai:8443/a.zip", std::nullopt},
        {"https://qeld.ai:/a.zip", std::nullopt},
        {"https://qeld.ai:0443/a.zip", std::nullopt},
        {"https://qeld.ai:x/a.zip", std::nullopt},
        // Where URL parsers disagree.
        {"https://evil.net\\@qeld.ai/a.zip", std::nullopt},
        {"https://qeld.ai\\.evil.net/a.zip", std::nullopt},
        {"https://qeld.ai /a.zip", std::nullopt},
        {"https://qeld.ai/a.zip\n", std::nullopt},
        {"https://q\xC3\xA9ld.ai/a.zip", std::nullopt},
        {"https://qeld.ai/a%2.zip", std::nullopt},
        {"https://qeld.ai/a%", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(U::trustedDownload(r.address), r.trusted) << r.address;
    const std::string nul("https://qeld.ai/a\0.zip", 22);
    EXPECT_EQ(U::trustedDownload(nul), std::nullopt);
    EXPECT_EQ(U::trustedDownload(U::manifestURL()), U::manifestURL());
}

// ---- timing and install rules ----

U::Date at(double seconds) {
    return U::Date(std::chrono::duration<double>(seconds));
}

TEST(UpdatesCheck, DailyAfterTheClockGoesBackOrTheLastCheckIsDamaged) {
    const double now = 1'800'000'000;
    EXPECT_TRUE(U::shouldCheck(std::nullopt, at(now)));
    EXPECT_FALSE(U::shouldCheck(at(now - 86399), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(now - 86400), at(now)));
    EXPECT_FALSE(U::shouldCheck(at(now), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(now + 1), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(std::numeric_limits<double>::quiet_NaN()), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(std::numeric_limits<double>::infinity()), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(-std::numeric_limits<double>::infinity()), at(now)));
    EXPECT_TRUE(U::shouldCheck(at(1e300), at(now)));
}

TEST(UpdatesInstall, AutomaticOnlyForCriticalWhenIdle) {
    EXPECT_TRUE(U::mayInstall(true, false, true, true));  // the user asked
    EXPECT_TRUE(U::mayInstall(false, true, false, false));
    EXPECT_FALSE(U::mayInstall(false, false, false, false));
    EXPECT_FALSE(U::mayInstall(false, true, true, false));
    EXPECT_FALSE(U::mayInstall(false, true, false, true));
}

TEST(UpdatesInstall, LocationRules) {
    const std::string home = "/Users/ann";
    EXPECT_TRUE(U::installLocationIsCorrect("/Applications/Murmlark Ovra.app", home));
    EXPECT_TRUE(U::installLocationIsCorrect("/Applications/Utilities/Murmlark Ovra.app", home));
    EXPECT_TRUE(U::installLocationIsCorrect("/Users/ann/Applications/Murmlark Ovra.app", home));
    EXPECT_FALSE(U::installLocationIsCorrect("/Users/bob/Applications/Murmlark Ovra.app", home));
    EXPECT_FALSE(U::installLocationIsCorrect("/Volumes/Ovra/Murmlark Ovra.app", home));
    EXPECT_FALSE(
        U::installLocationIsCorrect("/Applications/x/AppTranslocation/y/Murmlark Ovra.app", home));
    EXPECT_FALSE(U::installLocationIsCorrect("/Applications", home));
}

// ---- receipt ----

TEST(UpdatesReceipt, ParsesStatusVersionAndDetail) {
    const auto two = U::Receipt::parse("restored\n1.3");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->detail, "");
    EXPECT_TRUE(two->failed());

    const auto multi = U::Receipt::parse("blocked\n1.4\n  cp: denied\n\nsecond line \n\n");
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->detail, "cp: denied\n\nsecond line");

    // The first two lines stand as they are.
    const auto blank = U::Receipt::parse(" ok\n 1.2 \n");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->status, " ok");
    EXPECT_EQ(blank->version, " 1.2 ");
    EXPECT_TRUE(blank->failed());
}

TEST(UpdatesReceipt, MalformedIsRejectedWithAReason) {
    for (const std::string_view text : {"ok", "\n1.2", "ok\n", "ok\n\ndetail", "", "\n"}) {
        const auto r = U::Receipt::parse(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find("update receipt"), std::string::npos) << r.error();
    }
}

TEST(UpdatesReceipt, InvalidUtf8IsRepaired) {
    const auto r = U::Receipt::parse(std::string("blocked\n1.4\nbad \xff byte"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->detail, "bad \xEF\xBF\xBD byte");
}

TEST(UpdatesReceipt, TextRoundTrips) {
    EXPECT_EQ((U::Receipt{"ok", "1.2", ""}).text(), "ok\n1.2\n");
    EXPECT_FALSE((U::Receipt{"ok", "1.2", ""}).failed());
    for (const U::Receipt& r : {U::Receipt{"ok", "1.2", ""}, U::Receipt{"blocked", "1.4", "x"},
                                U::Receipt{"restored", "2.0.1", "line one\nline two"}}) {
        const auto back = U::Receipt::parse(r.text());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, r);
    }
}

TEST(UpdatesOutcome, ReportsOnlyWhatStillMatters) {
    EXPECT_EQ(U::outcome(std::nullopt, "1.3"), U::Outcome::nothing());
    EXPECT_EQ(U::outcome(U::Receipt{"ok", "1.3", ""}, "1.3"), U::Outcome::updated("1.3"));
    EXPECT_EQ(U::outcome(U::Receipt{"ok", "1.4", ""}, "1.3"), U::Outcome::nothing());
    EXPECT_EQ(U::outcome(U::Receipt{"ok", "1.3.0", ""}, "1.3"), U::Outcome::nothing());
    EXPECT_EQ(U::outcome(U::Receipt{"restored", "1.3", "x"}, "1.3"), U::Outcome::nothing());
    EXPECT_EQ(U::outcome(U::Receipt{"blocked", "1.4", ""}, "1.3"), U::Outcome::failed("1.4", ""));
    EXPECT_EQ(U::outcome(U::Receipt{"restored", "1.10", "cp failed"}, "1.9"),
              U::Outcome::failed("1.10", "cp failed"));
    EXPECT_EQ(U::outcome(U::Receipt{" ok", "1.4", ""}, "1.3"), U::Outcome::failed("1.4", ""));
}

}  // namespace
}  // namespace ovra
