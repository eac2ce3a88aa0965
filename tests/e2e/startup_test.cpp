// The host as a user starts it: the start-up log line, the launch cover, the page behind it.
#include "HostHarness.h"

#include <gtest/gtest.h>
#include <ctime>
#include <functional>
#include <iomanip>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

const Rgb kCover{0xd0, 0x20, 0xc0};  // tests' launch screen
const Rgb kPage{0x20, 0xc0, 0x40};   // tests' page background

nlohmann::json startupConfig(const std::string& startPage, nlohmann::json preferences = nlohmann::json::object()) {
    auto config = HostHarness::defaultConfig(startPage);
    config["launchScreen"] = "www/cover.png";
    config["plugins"] = nlohmann::json::array();
    preferences["LogConsoleMessages"] = true;
    config["preferences"] = preferences;
    return config;
}

// Looks at the middle of the screen until it shows the colour, or the time runs out; `until`
// (when given) must still hold once the screenshot is taken.
bool screenTurns(HostHarness& host, Rgb colour, const std::string& name, const std::function<bool()>& until = {}) {
    return host.waitForScreen(name, [&](const Screenshot& shot) {
        return shot.looksLike(540, 300, 200, 200, colour) && (!until || until());
    });
}

// Milliseconds between the first lines holding each text, from the log's own time stamps
// ("YYYY-MM-DD HH:MM:SS.mmm ...").
long millisecondsBetween(HostHarness& host, const std::string& first, const std::string& second) {
    auto stamp = [](const std::string& line) {
        std::tm time{};
        int millis = 0;
        std::istringstream in(line);
        in >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
        in.ignore(1) >> millis;
        return static_cast<long>(std::mktime(&time)) * 1000 + millis;
    };
    return stamp(host.lineContaining(second, 1s)) - stamp(host.lineContaining(first, 1s));
}

}  // namespace

TEST(Startup, SampleGameLogsTheDelegateClassOnceAndShowsItsTitleScreen) {
    HostHarness host({.sampleResources = true});
    host.start();
    ASSERT_TRUE(host.waitForLine("Star Hopper title screen ready", 30s));
    // The title screen's night sky, once the launch screen's lighter gradient has faded.
    EXPECT_TRUE(host.waitForScreen("title-screen", [](const Screenshot& shot) {
        return shot.looksLike(0, 700, 300, 100, Rgb{0x0b, 0x10, 0x26}, 25);
    }));
    EXPECT_EQ(host.stop(), 0);

    size_t startupLines = 0;
    for (const auto& line : host.lines()) {
        if (line.find("AppDelegate class:") == std::string::npos) continue;
        ++startupLines;
        EXPECT_TRUE(line.ends_with("] AppDelegate class: AppDelegate")) << line;
    }
    EXPECT_EQ(startupLines, 1u);
}

// What the desktop knows the window by: its title and its class, from the bundle's name and id.
TEST(Startup, TheWindowCarriesTheGamesNameAndIdentity) {
    auto config = startupConfig("index.html");
    config["name"] = "Star Hopper édition";
    config["id"] = "org.example.starhopper";
    HostHarness host({.pages = "startup", .shellConfig = config});
    host.start();
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    const std::string windows = host.run({"xdotool", "search", "--class", "org.example.starhopper"});
    ASSERT_FALSE(windows.empty()) << "no window of the class org.example.starhopper";
    const std::string window = windows.substr(0, windows.find('\n'));
    const std::string properties = host.run({"xprop", "-id", window, "WM_CLASS", "_NET_WM_NAME"});
    EXPECT_NE(properties.find("WM_CLASS(STRING) = \"org.example.starhopper\", \"org.example.starhopper\""),
              std::string::npos)
        << properties;
    EXPECT_NE(properties.find("_NET_WM_NAME(UTF8_STRING) = \"Star Hopper édition\""), std::string::npos) << properties;
}

TEST(Startup, CoverHidesTheWebViewUntilThePageHasLoadedThenFades) {
    HostHarness host({.pages = "startup", .shellConfig = startupConfig("slow.html")});
    host.start();
    ASSERT_TRUE(host.waitForLine("page loading", 30s));
    // The page holds its load back for seconds; the cover is what shows meanwhile.
    EXPECT_TRUE(screenTurns(host, kCover, "while-loading", [&] { return host.countLines("page ready") == 0; }))
        << "the launch cover should hide the loading page";
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    EXPECT_TRUE(screenTurns(host, kPage, "after-fade")) << "the cover should fade over the loaded page";
}

TEST(Startup, CoverWaitsForItsDelayBeforeFading) {
    HostHarness host({.pages = "startup", .shellConfig = startupConfig("index.html", {{"LaunchCoverDelay", 4000}})});
    host.start();
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    EXPECT_TRUE(screenTurns(host, kCover, "within-delay", [&] { return host.countLines("Launch cover hidden") == 0; }));
    EXPECT_TRUE(screenTurns(host, kPage, "after-delay"));
    ASSERT_TRUE(host.waitForLine("Launch cover hidden", 1s));
    EXPECT_GE(millisecondsBetween(host, "Loaded app://", "Launch cover hidden"), 4000);
}

TEST(Startup, CoverStaysOverTheLoadedPageWhenAutoHideIsOff) {
    HostHarness host(
        {.pages = "startup", .shellConfig = startupConfig("index.html", {{"AutoHideLaunchCover", false}})});
    host.start();
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    // Nothing happens to wait for: the cover is looked at well past the default fade.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(host.screenshot("auto-hide-off").looksLike(540, 300, 200, 200, kCover));
    EXPECT_EQ(host.countLines("Launch cover hidden"), 0u);
}

TEST(Startup, AStartPageThatIsNotThereStopsTheHostAndSaysWhich) {
    HostHarness host({.pages = "startup", .shellConfig = startupConfig("missing.html")});
    host.start();
    auto status = host.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "the host kept running without its start page";
    EXPECT_EQ(*status, 2);
    std::string line = host.lineContaining("key \"startPage\"", 1s);
    EXPECT_NE(line.find("shell.json"), std::string::npos) << line;
    EXPECT_NE(line.find("missing.html"), std::string::npos) << line;
}

TEST(Startup, BrokenConfigurationEndsTheHostWithAMessageNamingTheKey) {
    auto config = startupConfig("index.html", {{"LaunchCoverDelay", "soon"}});
    HostHarness host({.pages = "startup", .shellConfig = config});
    host.start();
    auto status = host.waitForExit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    std::string line = host.lineContaining("preferences.LaunchCoverDelay", 1s);
    EXPECT_NE(line.find("shell.json"), std::string::npos) << line;
}

TEST(Startup, UnknownPluginClassInTheConfigurationIsNamed) {
    auto config = startupConfig("index.html");
    config["plugins"] = {{{"service", "Ads"}, {"class", "NoSuchPlugin"}}};
    HostHarness host({.pages = "startup", .shellConfig = config});
    host.start();
    auto status = host.waitForExit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_TRUE(host.waitForLine("unknown plugin class \"NoSuchPlugin\"", 1s));
}
