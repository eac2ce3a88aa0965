// The sample game as a player meets it: the mouse and the keyboard reach the game from the
// first frame it shows, whatever screen came before it, on a first start and on a returning
// player's start.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

struct Point {
    int x = 0, y = 0;
};

bool isWhite(Rgb p) { return p.r >= 252 && p.g >= 252 && p.b >= 252; }

// The consent screens are white cards over the game, with a row of buttons along the bottom.
// Their buttons, left to right, at the middle of the row; absent while no card is on screen.
std::optional<std::vector<Point>> cardButtons(const Screenshot& shot) {
    if (!shot.valid()) return std::nullopt;
    // The card's top padding is a white row wider than anything else on the game's screens.
    int top = -1, left = 0, right = 0;
    for (int y = 0; y < shot.height() && top < 0; ++y) {
        for (int x = 0, run = 0; x < shot.width(); ++x) {
            run = isWhite(shot.pixel(x, y)) ? run + 1 : 0;
            if (run >= 300) {
                top = y;
                left = x - run + 1;
                while (x + 1 < shot.width() && isWhite(shot.pixel(x + 1, y))) ++x;
                right = x;
                break;
            }
        }
    }
    if (top < 0) return std::nullopt;
    // Down the left padding to the card's bottom.
    int bottom = top;
    while (bottom + 1 < shot.height() && isWhite(shot.pixel(left + 8, bottom + 1))) ++bottom;
    auto segments = [&](int y) {
        std::vector<std::pair<int, int>> found;
        for (int x = left; x <= right; ++x) {
            if (isWhite(shot.pixel(x, y))) continue;
            int start = x;
            while (x <= right && !isWhite(shot.pixel(x, y))) ++x;
            if (x - start >= 50) found.emplace_back(start, x - 1);
        }
        return found;
    };
    int rowBottom = -1, rowTop = -1;
    for (int y = bottom - 8; y > top; --y) {
        const bool buttons = segments(y).size() >= 2;
        if (buttons && rowBottom < 0) rowBottom = y;
        if (!buttons && rowBottom >= 0) {
            rowTop = y + 1;
            break;
        }
    }
    if (rowBottom < 0 || rowTop < 0) return std::nullopt;
    const int middle = (rowTop + rowBottom) / 2;
    std::vector<Point> buttons;
    for (auto [from, to] : segments(middle)) buttons.push_back({(from + to) / 2, middle});
    return buttons;
}

// Looks until a card with that many buttons is on screen.
std::vector<Point> waitForCard(HostHarness& host, const std::string& name, size_t buttons) {
    std::vector<Point> found;
    host.waitForScreen(name, [&](const Screenshot& shot) {
        auto row = cardButtons(shot);
        if (!row || row->size() != buttons) return false;
        found = *row;
        return true;
    });
    return found;
}

bool waitForNoCard(HostHarness& host, const std::string& name) {
    return host.waitForScreen(name, [](const Screenshot& shot) { return !cardButtons(shot); });
}

// The notification prompt's "Allow", the one button in the theme's accent blue.
std::optional<Point> allowButton(const Screenshot& shot) {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < std::min(shot.height(), 400); ++y) {
        for (int x = 0; x < std::min(shot.width(), 700); ++x) {
            Rgb p = shot.pixel(x, y);
            if (std::abs(p.r - 0x35) < 30 && std::abs(p.g - 0x84) < 30 && std::abs(p.b - 0xe4) < 30) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    }
    if (n < 200) return std::nullopt;
    return Point{static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

// Where the page last said its Play button is, once it has said so.
Point playButton(HostHarness& host) {
    EXPECT_TRUE(host.waitForLine("PROBE play ", 30s)) << "the page never said where Play is";
    Point at;
    for (const auto& line : host.lines()) {
        if (auto found = line.find("PROBE play "); found != std::string::npos) {
            auto rect = json::parse(line.substr(found + 11));
            at = {rect["x"].get<int>(), rect["y"].get<int>()};
        }
    }
    return at;
}

const std::string kStoredChoice =
    R"({"version": 1, "purposes": {"game_analytics": true, "measure_ad_performance": true, "select_personalized_ads": true}})";

// The sample game with the tests' probe added to its page.
BundleSpec playBundle(const std::string& startPage, json preferences = json::object()) {
    std::ifstream in(std::string(HOST_SAMPLE_RESOURCES) + "/www/index.html");
    std::stringstream page;
    page << in.rdbuf();
    std::string html = page.str();
    html.insert(html.find("</body>"), "<script src=\"e2e-probe.js\"></script>\n");
    auto config = HostHarness::defaultConfig(startPage);
    config["preferences"].update(preferences);
    return {.sampleResources = true, .pages = "play", .files = {{"www/index.html", html}}, .shellConfig = config};
}

enum class Before { Nothing, Notice, NoticeAndPreferences, NotificationPrompt };

struct StartCase {
    const char* name;
    bool returningPlayer;  // a consent choice is already stored
    Before screen;         // what the player answers with the mouse before playing
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class PlayerInput : public ::testing::TestWithParam<StartCase> {};

TEST_P(PlayerInput, TheMouseAndTheKeysReachTheGame) {
    const StartCase& c = GetParam();
    HostHarness host(
        playBundle(c.screen == Before::NotificationPrompt ? "index.html?ask=notifications" : "index.html"));
    if (c.returningPlayer) {
        std::filesystem::create_directories(host.stateHome() / "org.example.testgame");
        std::ofstream(host.stateHome() / "org.example.testgame" / "consent-choice.json") << kStoredChoice;
    }
    host.start();
    ASSERT_TRUE(host.waitForLine("Loaded app://game/index.html", 30s));

    switch (c.screen) {
        case Before::Nothing:
            break;
        case Before::Notice: {
            auto buttons = waitForCard(host, "notice", 3);
            ASSERT_EQ(buttons.size(), 3u) << "the notice never showed";
            host.click(buttons[0].x, buttons[0].y);  // "Agree and close"
            ASSERT_TRUE(waitForNoCard(host, "notice-answered"));
            break;
        }
        case Before::NoticeAndPreferences: {
            auto notice = waitForCard(host, "notice", 3);
            ASSERT_EQ(notice.size(), 3u) << "the notice never showed";
            host.click(notice[2].x, notice[2].y);  // "Learn more"
            ASSERT_TRUE(host.waitForScreen("preferences", [&](const Screenshot& shot) {
                auto row = cardButtons(shot);
                return row && row->size() == 3 && row->front().y > notice.front().y;
            })) << "the preferences never replaced the notice";
            auto preferences = cardButtons(host.screenshot("preferences-buttons"));
            ASSERT_TRUE(preferences);
            host.click(preferences->back().x, preferences->back().y);  // "Save"
            ASSERT_TRUE(waitForNoCard(host, "preferences-saved"));
            break;
        }
        case Before::NotificationPrompt: {
            ASSERT_TRUE(host.waitForLine("Notification permission: asking the user", 30s));
            std::optional<Point> allow;
            ASSERT_TRUE(host.waitForScreen(
                "prompt", [&](const Screenshot& shot) { return (allow = allowButton(shot)).has_value(); }));
            host.click(allow->x, allow->y);
            ASSERT_TRUE(host.waitForLine("PROBE notifications answered", 15s));
            break;
        }
    }

    // The game's Play button has the page's focus from the start: Return presses it.
    const size_t before = host.lineCount();
    host.sendKeys({"Return"});
    EXPECT_TRUE(host.waitForLine("Star Hopper: play (keyboard), best 1", 10s, before))
        << "the key never reached the game";
    // The player sees the page, and clicks.
    ASSERT_TRUE(host.waitForLine("The page is drawn; the launch cover fades out", 30s));
    const Point play = playButton(host);
    host.click(play.x, play.y);
    EXPECT_TRUE(host.waitForLine("Star Hopper: play (mouse), best 2", 10s, before))
        << "the click never reached the game";
    EXPECT_TRUE(host.running());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PlayerInput,
    ::testing::Values(StartCase{"FirstStartAfterTheNotice", false, Before::Notice},
                      StartCase{"FirstStartAfterThePreferences", false, Before::NoticeAndPreferences},
                      StartCase{"ReturningPlayer", true, Before::Nothing},
                      StartCase{"ReturningPlayerAfterTheNotificationPrompt", true, Before::NotificationPrompt}),
    [](const auto& test) { return std::string(test.param.name); });

// A returning player who presses a key and clicks while the page is still appearing under
// the launch cover: both reach the game, nothing is lost to the cover on its way out. The
// fade takes minutes here, so the cover is still there when the test acts.
TEST(PlayerInput, AsSoonAsThePageShowsThroughTheCoverItTakesKeysAndClicks) {
    HostHarness host(playBundle("index.html", {{"LaunchCoverFadeTime", 600000}}));
    std::filesystem::create_directories(host.stateHome() / "org.example.testgame");
    std::ofstream(host.stateHome() / "org.example.testgame" / "consent-choice.json") << kStoredChoice;
    host.start();
    ASSERT_TRUE(host.waitForLine("The page is drawn; the launch cover fades out", 30s));
    const Point play = playButton(host);
    host.sendKeys({"Return"});
    host.click(play.x, play.y);
    EXPECT_TRUE(host.waitForLine("Star Hopper: play (keyboard), best 1", 10s));
    EXPECT_TRUE(host.waitForLine("Star Hopper: play (mouse), best 2", 10s));
    EXPECT_EQ(host.countLines("Launch cover hidden"), 0u);
}

}  // namespace
