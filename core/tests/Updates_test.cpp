#include "core/Updates.h"

#include <gtest/gtest.h>

#include <limits>

namespace ovra {
namespace {

namespace U = OvraUpdates;

// Numbers compare one by one; a number that overflows reads as 0. Rows "candidate>current"
// where the candidate is newer, "candidate<current" where it is not.
TEST(UpdatesVersion, ComparesNumberByNumber) {
    std::string_view rows =
        "1.10>1.9|1.2.1>1.2|+2>1|1>1.-1|0.0.1>|1..3>1.2|1.0.0.0.1>1|"
        "9223372036854775807>9223372036854775806|1.9<1.10|1.2<1.2.0|1.2.0<1.2|2<10|1.a<1.0|+2<2|"
        "1.-1<1|<0|1..2<1.2|1.+<1.0|1.+-1<1.0|1.--1<1.0|1. 2<1.0|1.2b<1.1|9223372036854775808<1|"
        "1.99999999999999999999<1.1";
    while (!rows.empty()) {
        const std::string_view row = rows.substr(0, rows.find('|'));
        rows.remove_prefix(std::min(rows.size(), row.size() + 1));
        const auto at = row.find_first_of("<>");
        EXPECT_EQ(U::isNewer(row.substr(0, at), row.substr(at + 1)), row[at] == '>') << row;
    }
}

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
    EXPECT_FALSE(bare->isCritical());
    for (const char* longest : {"123456789.1.1.1.1", "0", "01.2"})
        EXPECT_TRUE(U::isValidVersion(longest)) << longest;
}

TEST(UpdatesManifest, RejectsWrongShapesWithAReadableError) {
    std::vector<std::pair<std::string, std::string_view>> rows = {
        {R"({"url":"u"})", "\"version\""},
        {R"({"version":"1"})", "\"url\""},
        {R"({"version":1.4,"url":"u"})", "\"version\""},
        {R"({"version":"1","url":["u"]})", "\"url\""},
        {R"({"version":"1","url":"u","critical":"yes"})", "\"critical\""},
        {R"({"version":"1","url":"u","critical":1})", "\"critical\""},
        {R"({"version":"1","url":"u","notes":5})", "\"notes\""},
        {R"({"version":"1","url":"https://qeld.ai/a\r\n.zip"})", "\"url\""},
        {R"(["version","url"])", "object"},
        {R"({"version":"1","url":"u")", "malformed"},
        {"", "malformed"},
    };
    // A version is one to five dotted numbers of at most nine digits.
    for (const char* version :
         {"1.5\\nok", "", "1..2", ".1", "1.", "+2", "1.2b", "1.0.0.0.0.1", "1234567890", "1 .2"})
        rows.emplace_back(R"({"version":")" + std::string(version) + R"(","url":"u"})",
                          "\"version\"");
    for (const auto& [json, mentions] : rows) {
        const auto m = U::Manifest::decode(json);
        ASSERT_FALSE(m) << json;
        EXPECT_NE(m.error().find("update manifest"), std::string::npos) << m.error();
        EXPECT_NE(m.error().find(mentions), std::string::npos) << m.error();
    }
}

TEST(UpdatesTrust, OnlyHttpsOnTheMakersDomain) {
    for (const char* trusted :
         {"https://qeld.ai/ovra/Ovra-1.5.zip", "https://www.qeld.ai/ovra/a.zip", "https://qeld.ai",
          "https://qeld.ai:443/a.zip", "https://qeld.ai/a%20b.zip",
          "https://qeld.ai/users/@me/a.zip"})
        EXPECT_EQ(U::trustedDownload(trusted), trusted);
    EXPECT_EQ(U::trustedDownload("https://Www.Qeld.Ai/x?v=1#top"), "https://www.qeld.ai/x?v=1#top");
    EXPECT_EQ(U::trustedDownload(U::manifestURL()), U::manifestURL());
    const std::vector<std::string> untrusted = {
        // Other schemes, or the scheme not written exactly.
        "http://qeld.ai/a.zip", "HTTPS://qeld.ai/a.zip", "file:///qeld.ai/a.zip",
        "https:qeld.ai/a.zip", "//qeld.ai/a.zip",
        // Look-alike and other hosts.
        "https://qeld.ai.evil.net/a.zip", "https://evilqeld.ai/a.zip",
        "https://download.qeld.ai/a.zip", "https://www.www.qeld.ai/a.zip", "https://qeld.ai./a.zip",
        "https://qeld%2Eai/a.zip", "https://[::1]/a.zip", "https:///a.zip",
        // User names and passwords hide the real host, or have no place here.
        "https://qeld.ai@evil.net/a.zip", "https://user:pw@qeld.ai/a.zip",
        "https://qeld.ai:443@evil.net/a.zip",
        // Ports other than the default.
        "https://qeld.ai:8443/a.zip", "https://qeld.ai:/a.zip", "https://qeld.ai:0443/a.zip",
        "https://qeld.ai:x/a.zip",
        // Where URL parsers disagree.
        "https://evil.net\\@qeld.ai/a.zip", "https://qeld.ai\\.evil.net/a.zip",
        "https://qeld.ai /a.zip", "https://qeld.ai/a.zip\n", "https://q\xC3\xA9ld.ai/a.zip",
        "https://qeld.ai/a%2.zip", "https://qeld.ai/a%", "",
        std::string("https://qeld.ai/a\0.zip", 22)};
    for (const std::string& address : untrusted)
        EXPECT_EQ(U::trustedDownload(address), std::nullopt) << address;
}

U::Date at(double seconds) {
    return U::Date(std::chrono::duration<double>(seconds));
}

TEST(UpdatesCheck, DailyAfterTheClockGoesBackOrTheLastCheckIsDamaged) {
    const double now = 1'800'000'000;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(U::shouldCheck(std::nullopt, at(now)));
    EXPECT_FALSE(U::shouldCheck(at(now - 86399), at(now)));
    EXPECT_FALSE(U::shouldCheck(at(now), at(now)));
    for (const double last :
         {now - 86400, now + 1, std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300})
        EXPECT_TRUE(U::shouldCheck(at(last), at(now))) << last;
}

TEST(UpdatesInstall, AutomaticOnlyForCriticalWhenIdleAndOnlyInAnApplicationsFolder) {
    EXPECT_TRUE(U::mayInstall(true, false, true, true));  // the user asked
    EXPECT_TRUE(U::mayInstall(false, true, false, false));
    EXPECT_FALSE(U::mayInstall(false, false, false, false));
    EXPECT_FALSE(U::mayInstall(false, true, true, false));
    EXPECT_FALSE(U::mayInstall(false, true, false, true));

    const std::string home = "/Users/ann";
    for (const char* good :
         {"/Applications/Murmlark Ovra.app", "/Applications/Utilities/Murmlark Ovra.app",
          "/Users/ann/Applications/Murmlark Ovra.app"})
        EXPECT_TRUE(U::installLocationIsCorrect(good, home)) << good;
    for (const char* bad :
         {"/Users/bob/Applications/Murmlark Ovra.app", "/Volumes/Ovra/Murmlark Ovra.app",
          "/Applications/x/AppTranslocation/y/Murmlark Ovra.app", "/Applications"})
        EXPECT_FALSE(U::installLocationIsCorrect(bad, home)) << bad;
}

TEST(UpdatesReceipt, ParsesRoundTripsAndRejectsMalformedText) {
    const auto multi = U::Receipt::parse("blocked\n1.4\n  cp: denied\n\nsecond line \n\n");
    ASSERT_TRUE(multi);
    EXPECT_EQ(*multi, (U::Receipt{"blocked", "1.4", "cp: denied\n\nsecond line"}));
    // The first two lines stand as they are; anything but "ok" is a failure.
    const auto blank = U::Receipt::parse(" ok\n 1.2 \n");
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, (U::Receipt{" ok", " 1.2 ", ""}));
    EXPECT_TRUE(blank->failed());
    EXPECT_FALSE((U::Receipt{"ok", "1.2", ""}).failed());
    EXPECT_EQ(U::Receipt::parse(std::string("blocked\n1.4\nbad \xff byte"))->detail,
              "bad \xEF\xBF\xBD byte");

    EXPECT_EQ((U::Receipt{"ok", "1.2", ""}).text(), "ok\n1.2\n");
    for (const U::Receipt& r :
         {U::Receipt{"restored", "1.3", ""}, U::Receipt{"blocked", "1.4", "x"},
          U::Receipt{"restored", "2.0.1", "line one\nline two"}})
        EXPECT_EQ(U::Receipt::parse(r.text()).value(), r);

    for (const std::string_view text : {"ok", "\n1.2", "ok\n", "ok\n\ndetail", "", "\n"}) {
        const auto r = U::Receipt::parse(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find("update receipt"), std::string::npos) << r.error();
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
