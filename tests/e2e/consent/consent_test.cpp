// Consent as a player meets it in the real host: the page starts the client, the notice and the
// preferences screen come up over the game and are answered from the keyboard and the mouse,
// they fit the window whatever their texts, and the choice is still there after the host
// restarts.
#include "ConsentScreens.h"
#include "HostHarness.h"
#include "LargestConsentConfig.h"

#include <gtest/gtest.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

const std::string kReply = "REPLY DidomiPlugin.";
const std::string kAllAgreed =
    R"({"game_analytics":true,"measure_ad_performance":true,"select_personalized_ads":true})";
const std::string kAllRefused =
    R"({"game_analytics":false,"measure_ad_performance":false,"select_personalized_ads":false})";
const std::string kOnlyAds =
    R"({"game_analytics":false,"measure_ad_performance":false,"select_personalized_ads":true})";

// The sample game (its consent configuration and its start page) with the test pages beside it.
BundleSpec consentBundle(const std::string& startPage) {
    return {.sampleResources = true, .pages = "consent", .shellConfig = HostHarness::defaultConfig(startPage)};
}

void setStartPage(const HostHarness& host, const std::string& startPage) {
    std::ofstream(host.bundleDir() / "shell.json") << HostHarness::defaultConfig(startPage).dump(2);
}

// The recorded decisions as compact JSON, or empty when nothing is stored.
std::string storedChoice(const HostHarness& host) {
    std::ifstream in(host.stateHome() / "org.example.testgame" / "consent-choice.json");
    std::stringstream text;
    text << in.rdbuf();
    auto stored = json::parse(text.str(), nullptr, false);
    if (stored.is_discarded() || !stored.contains("purposes")) return {};
    return stored["purposes"].dump();
}

// Restarts the host on the status page and checks what the client remembers.
void expectRemembered(HostHarness& host, const char* adsAgreed) {
    setStartPage(host, "consent-status.html");
    size_t from = host.lineCount();
    host.start();
    ASSERT_TRUE(host.waitForLine("consent status done", 30s, from));
    EXPECT_TRUE(host.waitForLine(kReply + "getUserConsent: ok \"" + adsAgreed + "\"", 1s, from));
    EXPECT_TRUE(host.waitForLine(kReply + "shouldUserStatusBeCollected: ok \"false\"", 1s, from));
}

}  // namespace

TEST(Consent, PageStartsTheClientAndAgreeingToAllChangesItsAnswersForGood) {
    HostHarness host(consentBundle("consent-flow.html"));
    host.start();
    ASSERT_TRUE(host.waitForLine("consent flow done", 30s));

    std::vector<std::string> replies;
    for (const auto& line : host.lines())
        if (auto at = line.find(kReply); at != std::string::npos) replies.push_back(line.substr(at));
    const std::vector<std::string> expected = {
        kReply + "initialize: failed \"Didomi error\"",
        kReply + "initialize: ok",
        kReply + "getUserConsent: ok \"false\"",
        kReply + "shouldUserStatusBeCollected: ok \"true\"",
        kReply + "setUserAgreeToAll: ok",
        kReply + "getUserConsent: ok \"true\"",
        kReply + "shouldUserStatusBeCollected: ok \"false\"",
    };
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(host.countLines("error: initialize error"), 1u);
    EXPECT_EQ(host.countLines("] Didomi Initialized Successfully"), 1u);
    EXPECT_EQ(storedChoice(host), kAllAgreed);
    EXPECT_EQ(host.stop(), 0);

    expectRemembered(host, "true");
}

TEST(Consent, NoticeAtStartIsAnsweredFromTheKeyboard) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // from the notice's first button
        std::string stored;
        const char* adsAgreed;
    };
    const Case cases[] = {
        {"agree", {"Return"}, kAllAgreed, "true"},
        {"disagree", {"Tab", "space"}, kAllRefused, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostHarness host(consentBundle("index.html"));
        host.start();
        ASSERT_TRUE(waitUntilReady(host, kNoticeScreen));
        ASSERT_TRUE(waitForCard(host, std::string(c.name) + "-notice")) << "the notice is not drawn";

        host.sendKeys(c.keys);
        ASSERT_TRUE(host.waitForLine(kNoticeScreen.closed, 15s));
        ASSERT_TRUE(waitForNoCard(host, std::string(c.name) + "-answered")) << "the notice is still drawn";
        EXPECT_EQ(storedChoice(host), c.stored);
        EXPECT_EQ(host.stop(), 0);

        expectRemembered(host, c.adsAgreed);
    }
}

TEST(Consent, PreferencesOpenFromTheNoticeAndSaveTheSwitchesFromTheKeyboard) {
    HostHarness host(consentBundle("index.html"));
    host.start();
    ASSERT_TRUE(waitUntilReady(host, kNoticeScreen));
    ASSERT_TRUE(waitForCard(host, "notice")) << "the notice is not drawn";

    // "Learn more" is the notice's third button.
    size_t from = host.lineCount();
    host.sendKeys({"Tab", "Tab", "Return"});
    ASSERT_TRUE(waitUntilReady(host, kPreferencesScreen, from));
    ASSERT_TRUE(waitForCard(host, "preferences", showsSwitches)) << "the preferences' switches are not drawn";

    // Focus starts on the first purpose's switch (personalised ads); Shift+Tab wraps to Save.
    host.sendKeys({"space", "shift+Tab", "Return"});
    ASSERT_TRUE(host.waitForLine(kPreferencesScreen.closed, 15s, from));
    ASSERT_TRUE(host.waitForLine(kNoticeScreen.closed, 15s, from)) << "a choice closes both screens";
    ASSERT_TRUE(waitForNoCard(host, "saved"));
    EXPECT_EQ(storedChoice(host), kOnlyAds);
    EXPECT_EQ(host.stop(), 0);

    expectRemembered(host, "true");
}

TEST(Consent, PreferencesFromThePageAgreeToAllFromTheKeyboard) {
    HostHarness host(consentBundle("consent-preferences.html"));
    host.start();
    ASSERT_TRUE(waitUntilReady(host, kPreferencesScreen));
    ASSERT_TRUE(waitForCard(host, "preferences", showsSwitches)) << "the preferences' switches are not drawn";

    // Past the three switches to "Agree to all".
    host.sendKeys({"Tab", "Tab", "Tab", "Return"});
    ASSERT_TRUE(host.waitForLine(kPreferencesScreen.closed, 15s));
    ASSERT_TRUE(waitForNoCard(host, "agreed"));
    EXPECT_EQ(storedChoice(host), kAllAgreed);
    EXPECT_EQ(host.stop(), 0);

    expectRemembered(host, "true");
}

// The longest texts and the most purposes the configuration allows, in windows down to 640x480
// and narrower than the card's measure: both cards are whole on screen, their bodies scroll,
// and their last buttons, clicked where they are drawn, work.
class LargestConsent : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(LargestConsent, FitsTheWindowScrollsAndKeepsItsButtonsInView) {
    const ScreenSize screen = GetParam();
    BundleSpec spec = consentBundle("index.html");
    spec.files["consent.json"] = largestConsentConfig().dump();
    HostHarness host(spec, screen);
    host.start();
    ASSERT_TRUE(waitUntilReady(host, kNoticeScreen));
    auto notice = waitForCard(host, "notice");
    ASSERT_TRUE(notice) << "the notice is not drawn";
    expectWholeOnScreen(*notice, screen);
    expectBodyScrolls(host, *notice, "notice");

    size_t from = host.lineCount();
    host.click(notice->lastButtonX(), notice->lastButtonY());  // "Learn more"
    ASSERT_TRUE(waitUntilReady(host, kPreferencesScreen, from));
    auto preferences = waitForCard(host, "preferences", showsSwitches);
    ASSERT_TRUE(preferences) << "the preferences' switches are not drawn";
    expectWholeOnScreen(*preferences, screen);

    // The first switch has the focus; the list scrolls past it, and Save still reads it.
    host.sendKeys({"space"});
    expectBodyScrolls(host, *preferences, "preferences");
    host.click(preferences->lastButtonX(), preferences->lastButtonY());  // "Save"
    ASSERT_TRUE(host.waitForLine(kPreferencesScreen.closed, 15s, from));
    ASSERT_TRUE(host.waitForLine(kNoticeScreen.closed, 15s, from));

    const json purposes = largestConsentConfig()["purposes"];
    json expected = json::object();
    for (const auto& purpose : purposes) expected[purpose["id"]] = false;
    expected[purposes[0]["id"].get<std::string>()] = true;
    EXPECT_EQ(storedChoice(host), expected.dump());
}

INSTANTIATE_TEST_SUITE_P(Windows, LargestConsent,
                         ::testing::Values(ScreenSize{1280, 800}, ScreenSize{640, 480}, ScreenSize{580, 480}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });
