#include "ShellConfig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool knownClass(const std::string& name) { return name == "DidomiPlugin" || name == "notificationAuthorization"; }

ShellConfig parse(const std::string& text) { return ShellConfig::parse(text, "shell.json", knownClass); }

TEST(ShellConfigRead, TakesDefaultsForWhatIsNotGiven) {
    auto config = parse(R"({"name": "Game", "id": "org.example.game"})");
    EXPECT_EQ(config.startPage, "index.html");
    EXPECT_TRUE(config.preferences.autoHideLaunchCover);
    EXPECT_EQ(config.preferences.launchCoverDelay, 0ms);
    EXPECT_EQ(config.preferences.launchCoverFadeTime, 250ms);
    EXPECT_FALSE(config.preferences.logConsoleMessages);
    EXPECT_TRUE(config.plugins.empty());
}

TEST(ShellConfigRead, ReadsPreferencesAndThePluginMap) {
    auto config = parse(R"({"name": "Game", "id": "g", "startPage": "game/start.html",
        "preferences": {"AutoHideLaunchCover": false, "LaunchCoverDelay": 500, "LaunchCoverFadeTime": 900,
                        "LogConsoleMessages": true},
        "plugins": [{"service": "Consent", "class": "DidomiPlugin", "onStart": true},
                    {"service": "Push", "class": "notificationAuthorization"}]})");
    EXPECT_EQ(config.startPage, "game/start.html");
    EXPECT_FALSE(config.preferences.autoHideLaunchCover);
    EXPECT_EQ(config.preferences.launchCoverDelay, 500ms);
    EXPECT_EQ(config.preferences.launchCoverFadeTime, 900ms);
    EXPECT_TRUE(config.preferences.logConsoleMessages);
    ASSERT_NE(config.pluginForService("Consent"), nullptr);
    EXPECT_EQ(config.pluginForService("Consent")->className, "DidomiPlugin");
    EXPECT_TRUE(config.pluginForService("Consent")->onStart);
    EXPECT_FALSE(config.pluginForService("Push")->onStart);
    EXPECT_EQ(config.pluginForService("consent"), nullptr);
}

struct BadConfig {
    const char* text;
    const char* mustName;  // what the message must point at
};

TEST(ShellConfigRead, RefusesABrokenFileNamingTheFileAndTheKey) {
    const BadConfig cases[] = {
        {"", "not valid JSON"},
        {"{\"name\": \"Game\",", "not valid JSON"},
        {"[1, 2]", "top level"},
        {"4444000000e0000000001369188989006482305", "not valid JSON"},  // a number too large for any type
        {R"({"id": "g"})", "\"name\""},
        {R"({"name": "Game"})", "\"id\""},
        {R"({"name": "", "id": "g"})", "\"name\""},
        {R"({"name": "Game", "id": "../../etc"})", "\"id\""},
        {R"({"name": "Game", "id": "a/b"})", "\"id\""},
        {R"({"name": "Game", "id": ".hidden"})", "\"id\""},
        {R"({"name": "Game", "id": "g", "startPage": "/etc/passwd"})", "\"startPage\""},
        {R"({"name": "Game", "id": "g", "startPage": "../outside.html"})", "\"startPage\""},
        {R"({"name": "Game", "id": "g", "startPage": "https://example.com/"})", "\"startPage\""},
        {R"({"name": "Game", "id": "g", "startPage": 3})", "\"startPage\""},
        {R"({"name": "Game", "id": "g", "colour": "blue"})", "\"colour\": unknown key"},
        {R"({"name": "Game", "id": "g", "preferences": []})", "\"preferences\""},
        {R"({"name": "Game", "id": "g", "preferences": {"AutoHideLaunchCover": "yes"}})",
         "\"preferences.AutoHideLaunchCover\""},
        {R"({"name": "Game", "id": "g", "preferences": {"LaunchCoverDelay": -1}})", "\"preferences.LaunchCoverDelay\""},
        {R"({"name": "Game", "id": "g", "preferences": {"LaunchCoverDelay": 1.5}})",
         "\"preferences.LaunchCoverDelay\""},
        {R"({"name": "Game", "id": "g", "preferences": {"LaunchCoverFadeTime": "250"}})",
         "\"preferences.LaunchCoverFadeTime\""},
        {R"({"name": "Game", "id": "g", "preferences": {"LogConsoleMessages": 1}})",
         "\"preferences.LogConsoleMessages\""},
        {R"({"name": "Game", "id": "g", "preferences": {"FadeSpeed": 1}})", "\"preferences.FadeSpeed\": unknown key"},
        {R"({"name": "Game", "id": "g", "plugins": {}})", "\"plugins\""},
        {R"({"name": "Game", "id": "g", "plugins": ["DidomiPlugin"]})", "\"plugins[0]\""},
        {R"({"name": "Game", "id": "g", "plugins": [{"class": "DidomiPlugin"}]})", "\"plugins[0].service\""},
        {R"({"name": "Game", "id": "g", "plugins": [{"service": "Ads", "class": "AdsPlugin"}]})",
         "unknown plugin class \"AdsPlugin\""},
        {R"({"name": "Game", "id": "g", "plugins": [{"service": "C", "class": "DidomiPlugin", "onStart": "no"}]})",
         "\"plugins[0].onStart\""},
        {R"({"name": "Game", "id": "g", "plugins": [{"service": "C", "class": "DidomiPlugin"}, {"service": "C", "class": "notificationAuthorization"}]})",
         "\"plugins[1].service\""},
    };
    for (const auto& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ShellConfigError& e) {
            std::string message = e.what();
            EXPECT_EQ(message.rfind("shell.json", 0), 0u) << message;
            EXPECT_NE(message.find(c.mustName), std::string::npos) << c.text << " -> " << message;
        }
    }
}

TEST(ShellConfigRead, AMissingFileIsNamed) {
    try {
        ShellConfig::load("/nonexistent/bundle/shell.json", knownClass);
        FAIL();
    } catch (const ShellConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/bundle/shell.json"), std::string::npos);
    }
}

struct FadeCase {
    const char* name;
    ShellPreferences preferences;
    bool fades;
    std::chrono::milliseconds delay;
    std::chrono::milliseconds duration;
};

TEST(LaunchCoverFadeRules, FollowThePreferences) {
    const FadeCase cases[] = {
        {"defaults", ShellPreferences{}, true, 0ms, 250ms},
        {"with a delay", ShellPreferences{true, 1200ms, 250ms, false}, true, 1200ms, 250ms},
        {"a longer fade", ShellPreferences{true, 0ms, 800ms, false}, true, 0ms, 800ms},
        {"a fade shorter than 250 ms counts as 250", ShellPreferences{true, 0ms, 40ms, false}, true, 0ms, 250ms},
        {"no fade time at all", ShellPreferences{true, 0ms, 0ms, false}, true, 0ms, 250ms},
        {"auto-hide off", ShellPreferences{false, 100ms, 500ms, false}, false, 0ms, 0ms},
    };
    for (const auto& c : cases) {
        auto fade = launchCoverFadeFor(c.preferences);
        ASSERT_EQ(fade.has_value(), c.fades) << c.name;
        if (!fade) continue;
        EXPECT_EQ(fade->delay, c.delay) << c.name;
        EXPECT_EQ(fade->duration, c.duration) << c.name;
    }
}

}  // namespace
