// Consent as a player meets it in the real host: the page starts the client, the notice and the
// preferences screen come up over the game and are answered from the keyboard, and the choice
// is still there after the host restarts.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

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

// The consent screens are white cards centred over the game. Their left padding crosses this
// column; the run of white pixels down it is the card's height.
struct Card {
    int top = 0;
    int height = 0;
};
constexpr int kCardColumn = 372;

std::optional<Card> cardOnScreen(const Screenshot& shot) {
    if (!shot.valid()) return std::nullopt;
    Card best, run;
    for (int y = 0; y < shot.height(); ++y) {
        Rgb p = shot.pixel(kCardColumn, y);
        if (p.r > 235 && p.g > 235 && p.b > 235) {
            if (run.height == 0) run.top = y;
            ++run.height;
            if (run.height > best.height) best = run;
        } else {
            run = {};
        }
    }
    if (best.height < 100) return std::nullopt;
    return best;
}

// Looks until a card is on screen (or gone), or the time runs out.
std::optional<Card> waitForCard(HostHarness& host, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto card = cardOnScreen(host.screenshot(name))) return card;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}
bool waitForNoCard(HostHarness& host, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        Screenshot shot = host.screenshot(name);
        if (shot.valid() && !cardOnScreen(shot)) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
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
        ASSERT_TRUE(host.waitForLine(kReply + "shouldUserStatusBeCollected: ok \"true\"", 30s));
        ASSERT_TRUE(host.waitForLine(kReply + "showNotice: ok", 10s));
        ASSERT_TRUE(waitForCard(host, std::string(c.name) + "-notice")) << "the notice never showed";

        host.sendKeys(c.keys);
        ASSERT_TRUE(waitForNoCard(host, std::string(c.name) + "-answered")) << "the notice stayed up";
        EXPECT_EQ(storedChoice(host), c.stored);
        EXPECT_EQ(host.stop(), 0);

        expectRemembered(host, c.adsAgreed);
    }
}

TEST(Consent, PreferencesOpenFromTheNoticeAndSaveTheSwitchesFromTheKeyboard) {
    HostHarness host(consentBundle("index.html"));
    host.start();
    ASSERT_TRUE(host.waitForLine(kReply + "showNotice: ok", 30s));
    auto notice = waitForCard(host, "notice");
    ASSERT_TRUE(notice) << "the notice never showed";

    // "Learn more" is the notice's third button.
    host.sendKeys({"Tab", "Tab", "Return"});
    auto preferences = waitForCard(host, "preferences");
    ASSERT_TRUE(preferences);
    EXPECT_GT(preferences->height, notice->height) << "the preferences (a switch per purpose) replace the notice";

    // Focus starts on the first purpose's switch (personalised ads); Shift+Tab wraps to Save.
    host.sendKeys({"space", "shift+Tab", "Return"});
    ASSERT_TRUE(waitForNoCard(host, "saved")) << "a choice closes both screens";
    EXPECT_EQ(storedChoice(host), kOnlyAds);
    EXPECT_EQ(host.stop(), 0);

    expectRemembered(host, "true");
}

TEST(Consent, PreferencesFromThePageAgreeToAllFromTheKeyboard) {
    HostHarness host(consentBundle("consent-preferences.html"));
    host.start();
    ASSERT_TRUE(host.waitForLine(kReply + "showPreferences: ok", 30s));
    ASSERT_TRUE(waitForCard(host, "preferences")) << "the preferences never showed";

    // Past the three switches to "Agree to all".
    host.sendKeys({"Tab", "Tab", "Tab", "Return"});
    ASSERT_TRUE(waitForNoCard(host, "agreed"));
    EXPECT_EQ(storedChoice(host), kAllAgreed);
    EXPECT_EQ(host.stop(), 0);

    expectRemembered(host, "true");
}
