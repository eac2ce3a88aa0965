// What a game maker puts in the bundle: a fault in it stops the host at start with exit status
// 2 and one line naming the file and the key to mend; any file name that is valid in www/
// loads; a launch image that cannot be shown only costs the cover its picture.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const char* const kPage =
    "<!doctype html><meta charset=\"utf-8\"><body style=\"background:#20c040\">"
    "<script>addEventListener('load', () => console.log('page ready ' + decodeURIComponent(location.pathname)))"
    "</script>";

json goodConsent() {
    return {{"notice", {{"title", "Privacy"}, {"text", "We ask."}}},
            {"purposes", json::array({{{"id", "select_personalized_ads"}, {"name", "Ads"}}})}};
}

struct BrokenBundle {
    const char* name;
    std::function<void(BundleSpec&)> spec;
    std::function<void(const fs::path& bundle)> afterCopy;  // for what the spec cannot say
    const char* file;                                       // the file the message names
    const char* mustSay;
};
void PrintTo(const BrokenBundle& c, std::ostream* os) { *os << c.name; }

void writeConsent(BundleSpec& spec, const std::string& text) { spec.files["consent.json"] = text; }

class BrokenBundleTest : public ::testing::TestWithParam<BrokenBundle> {};

TEST_P(BrokenBundleTest, StopsTheHostAtStartNamingTheFileAndTheKey) {
    const auto& c = GetParam();
    BundleSpec spec{.files = {{"www/index.html", kPage}, {"consent.json", goodConsent().dump()}},
                    .shellConfig = HostHarness::defaultConfig("index.html")};
    c.spec(spec);
    HostHarness host(spec);
    if (c.afterCopy) c.afterCopy(host.bundleDir());
    host.start();
    auto status = host.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "the host ran on a broken bundle";
    EXPECT_EQ(*status, 2);
    const std::string line = host.lineContaining(c.mustSay, 1s);
    EXPECT_NE(line.find((host.bundleDir() / c.file).string()), std::string::npos)
        << "the message does not name " << c.file << ": " << line;
    EXPECT_EQ(host.countLines("AppDelegate class:") + 1, host.lines().size()) << "one line, and only one, says why";
    EXPECT_EQ(host.countLines("Loaded "), 0u);
}

std::string purposes(size_t count) {
    json list = json::array();
    for (size_t i = 0; i < count; ++i) list.push_back({{"id", "purpose_" + std::to_string(i)}, {"name", "P"}});
    json config = goodConsent();
    config["purposes"] = list;
    return config.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenBundleTest,
    ::testing::Values(
        BrokenBundle{"StartPageMissing",
                     [](BundleSpec& s) { s.shellConfig["startPage"] = "level1.html"; },
                     {},
                     "shell.json",
                     "key \"startPage\": \"level1.html\" cannot be served from www/: no such file"},
        BrokenBundle{"StartPageIsAFolder",
                     [](BundleSpec& s) {
                         s.shellConfig["startPage"] = "levels";
                         s.files["www/levels/one.html"] = kPage;
                     },
                     {},
                     "shell.json",
                     "key \"startPage\": \"levels\" cannot be served from www/: not a file"},
        BrokenBundle{"StartPageNameWithANul",
                     [](BundleSpec& s) { s.shellConfig["startPage"] = std::string("index.html\0x", 12); },
                     {},
                     "shell.json",
                     "key \"startPage\""},
        BrokenBundle{"NoContentFolder", [](BundleSpec&) {}, [](const fs::path& b) { fs::remove_all(b / "www"); }, "www",
                     "missing; the game's pages belong in this folder"},
        BrokenBundle{"ConsentConfigurationMissing",
                     [](BundleSpec& s) { s.files.erase("consent.json"); },
                     {},
                     "consent.json",
                     "cannot be read"},
        BrokenBundle{"ConsentConfigurationIsAFolder", [](BundleSpec& s) { s.files.erase("consent.json"); },
                     [](const fs::path& b) { fs::create_directories(b / "consent.json"); }, "consent.json",
                     "is a folder"},
        BrokenBundle{"ConsentConfigurationIsAFifo", [](BundleSpec& s) { s.files.erase("consent.json"); },
                     [](const fs::path& b) { mkfifo((b / "consent.json").c_str(), 0600); }, "consent.json",
                     "not a regular file"},
        BrokenBundle{"ConsentConfigurationNotAnObject",
                     [](BundleSpec& s) { writeConsent(s, "[]"); },
                     {},
                     "consent.json",
                     "expected a JSON object at the top level"},
        BrokenBundle{"ConsentSyntaxError",
                     [](BundleSpec& s) { writeConsent(s, "{\n  \"notice\": {\"title\": \"T\" \"text\": \"x\"}\n}"); },
                     {},
                     "consent.json",
                     "not valid JSON at line 2, column"},
        BrokenBundle{"ConsentNotUtf8",
                     [](BundleSpec& s) {
                         writeConsent(s, "{\"notice\": {\"title\": \"\xff\xfe\", \"text\": \"x\"}, \"purposes\": []}");
                     },
                     {},
                     "consent.json",
                     "not valid JSON"},
        BrokenBundle{"ConsentUnknownKey",
                     [](BundleSpec& s) {
                         auto c = goodConsent();
                         c["notice"]["button"] = "OK";
                         writeConsent(s, c.dump());
                     },
                     {},
                     "consent.json",
                     "key \"notice.button\": unknown key"},
        BrokenBundle{"ConsentPurposesOfTheWrongType",
                     [](BundleSpec& s) {
                         auto c = goodConsent();
                         c["purposes"] = "ads";
                         writeConsent(s, c.dump());
                     },
                     {},
                     "consent.json",
                     "key \"purposes\": expected an array"},
        BrokenBundle{"ConsentDuplicatePurpose",
                     [](BundleSpec& s) {
                         auto c = goodConsent();
                         c["purposes"].push_back(c["purposes"][0]);
                         writeConsent(s, c.dump());
                     },
                     {},
                     "consent.json",
                     "key \"purposes[1].id\": \"select_personalized_ads\" is listed twice"},
        BrokenBundle{"ConsentEmptyPurposeId",
                     [](BundleSpec& s) {
                         auto c = goodConsent();
                         c["purposes"][0]["id"] = "";
                         writeConsent(s, c.dump());
                     },
                     {},
                     "consent.json",
                     "key \"purposes[0].id\": expected a non-empty text"},
        BrokenBundle{"ConsentTooManyPurposes",
                     [](BundleSpec& s) { writeConsent(s, purposes(33)); },
                     {},
                     "consent.json",
                     "key \"purposes\": more than 32 purposes"},
        BrokenBundle{"ConsentNoticeTooLong",
                     [](BundleSpec& s) {
                         auto c = goodConsent();
                         c["notice"]["text"] = std::string(4001, 'x');
                         writeConsent(s, c.dump());
                     },
                     {},
                     "consent.json",
                     "key \"notice.text\": longer than 4000 characters"}),
    [](const auto& test) { return std::string(test.param.name); });

struct GoodName {
    const char* name;
    const char* file;  // in www/, and the start page
};
void PrintTo(const GoodName& c, std::ostream* os) { *os << c.name; }

// A bundle of one page and no plugins, so no consent configuration is needed.
BundleSpec onePage(const std::string& file, const std::string& startPage, const std::string& html = kPage) {
    auto config = HostHarness::defaultConfig(startPage);
    config["plugins"] = json::array();
    return {.files = {{"www/" + file, html}}, .shellConfig = config};
}

class StartPageNameTest : public ::testing::TestWithParam<GoodName> {};

TEST_P(StartPageNameTest, AnyNameThatIsAFileInTheContentFolderLoads) {
    const auto& c = GetParam();
    HostHarness host(onePage(c.file, c.file));
    host.start();
    EXPECT_TRUE(host.waitForLine(std::string("page ready /") + c.file, 30s)) << "the page never loaded";
    EXPECT_TRUE(host.running());
}

INSTANTIATE_TEST_SUITE_P(Names, StartPageNameTest,
                         ::testing::Values(GoodName{"Percent", "100%.html"}, GoodName{"Hash", "lvl#1.html"},
                                           GoodName{"Question", "what?.html"}, GoodName{"Space", "my level.html"},
                                           GoodName{"Colon", "a:b.html"},
                                           GoodName{"Accents", "niveau-\u00e9t\u00e9.html"},
                                           GoodName{"InAFolder", "levels/first level.html"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StartPageQuery, WhatFollowsAQuestionMarkIsThePagesQueryWhenNoFileHasTheWholeName) {
    HostHarness host(onePage("index.html", "index.html?level=2",
                             "<!doctype html><script>addEventListener('load', () => console.log('query ' + "
                             "location.search))</script>"));
    host.start();
    EXPECT_TRUE(host.waitForLine("query ?level=2", 30s));
}

TEST(ConsentConfiguration, IsNotNeededWhenNoServiceMapsToTheConsentPlugin) {
    auto config = HostHarness::defaultConfig("index.html");
    config["plugins"] =
        json::array({{{"service", "notificationAuthorization"}, {"class", "notificationAuthorization"}}});
    HostHarness host({.files = {{"www/index.html", kPage}}, .shellConfig = config});
    host.start();
    EXPECT_TRUE(host.waitForLine("page ready /index.html", 30s));
}

struct LaunchImageCase {
    const char* name;
    std::function<void(BundleSpec&)> spec;
    const char* mustSay;
};
void PrintTo(const LaunchImageCase& c, std::ostream* os) { *os << c.name; }

class LaunchImageTest : public ::testing::TestWithParam<LaunchImageCase> {};

TEST_P(LaunchImageTest, ThatCannotBeShownIsOneLineAndAPlainCover) {
    BundleSpec spec = onePage("index.html", "index.html");
    GetParam().spec(spec);
    HostHarness host(spec);
    host.start();
    EXPECT_TRUE(host.waitForLine("page ready /index.html", 30s));
    EXPECT_EQ(host.countLines(GetParam().mustSay), 1u);
    EXPECT_TRUE(host.waitForLine("Launch cover hidden", 15s));
    EXPECT_TRUE(host.waitForScreen("page", [](const Screenshot& shot) {
        return shot.looksLike(540, 300, 200, 200, Rgb{0x20, 0xc0, 0x40});
    }));
    EXPECT_TRUE(host.running());
}

INSTANTIATE_TEST_SUITE_P(Images, LaunchImageTest,
                         ::testing::Values(LaunchImageCase{"Missing", [](BundleSpec&) {}, "launch.png is missing"},
                                           LaunchImageCase{
                                               "NotAnImage",
                                               [](BundleSpec& s) { s.files["launch.png"] = "GIF89a but not really"; },
                                               "launch.png cannot be shown"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
