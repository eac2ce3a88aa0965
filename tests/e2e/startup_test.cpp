// The host as a user starts it: the start-up log line, the launch cover, the page behind it.
#include "HostHarness.h"

#include <gtest/gtest.h>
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

// Looks at the middle of the screen until it shows the colour, or the time runs out.
bool screenTurns(HostHarness& host, Rgb colour, const std::string& name) {
    return host.waitForScreen(name,
                              [colour](const Screenshot& shot) { return shot.looksLike(540, 300, 200, 200, colour); });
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
    Screenshot during = host.screenshot("while-loading");
    EXPECT_TRUE(during.looksLike(540, 300, 200, 200, kCover)) << "the launch cover should hide the loading page";
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    EXPECT_TRUE(screenTurns(host, kPage, "after-fade")) << "the cover should fade over the loaded page";
}

TEST(Startup, CoverWaitsForItsDelayBeforeFading) {
    HostHarness host({.pages = "startup", .shellConfig = startupConfig("index.html", {{"LaunchCoverDelay", 4000}})});
    host.start();
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    EXPECT_TRUE(host.screenshot("within-delay").looksLike(540, 300, 200, 200, kCover));
    EXPECT_TRUE(screenTurns(host, kPage, "after-delay"));
}

TEST(Startup, CoverStaysOverTheLoadedPageWhenAutoHideIsOff) {
    HostHarness host(
        {.pages = "startup", .shellConfig = startupConfig("index.html", {{"AutoHideLaunchCover", false}})});
    host.start();
    ASSERT_TRUE(host.waitForLine("page ready", 30s));
    std::this_thread::sleep_for(1500ms);  // well past the default fade
    EXPECT_TRUE(host.screenshot("auto-hide-off").looksLike(540, 300, 200, 200, kCover));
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
