/*
 * Checks how the shell's JSON configuration is read and how the launch cover's fade follows from
 * it. Text goes through parse, together with a file name for messages and a predicate that says
 * which plugin classes exist; the outcome is a configuration or a message. The tests cover
 * defaults, given values and a long table of refusals. The last test turns preferences into a
 * fade, or into none.
 */
#include "shell/ShellConfig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for a lookup of real classes, so that the tests depend on no registration. A
// configuration naming any other class is refused.
bool knownClass(const std::string& name) { return name == "DidomiPlugin" || name == "notificationAuthorization"; }

// The name passed here is what messages begin with; no file is opened.
Result<ShellConfig> parse(const std::string& text) { return ShellConfig::parse(text, "shell.json", knownClass); }

TEST(ShellConfigRead, TakesDefaultsForWhatIsNotGiven) {
    auto config = *parse(R"({"name": "Game", "id": "org.example.game"})");
    EXPECT_EQ(config.startPage, "index.html");
    EXPECT_TRUE(config.preferences.autoHideLaunchCover);
    EXPECT_EQ(config.preferences.launchCoverDelay, 0ms);
    EXPECT_EQ(config.preferences.launchCoverFadeTime, 250ms);
    EXPECT_FALSE(config.preferences.logConsoleMessages);
    EXPECT_TRUE(config.plugins.empty());
}

TEST(ShellConfigRead, ReadsPreferencesAndThePluginMap) {
    auto config = *parse(R"({"name": "Game", "id": "org.example.game", "startPage": "game/start.html",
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
    // Service names are matched with regard to case.
    EXPECT_EQ(config.pluginForService("consent"), nullptr);
}

struct BadConfig {
    const char* text;
    // A fragment to look for, not the whole message. Keys are written as paths with their quotes,
    // and list positions count from 0, as in "plugins[0].service".
    const char* mustName;  // what the message must point at
};

// Unknown keys are errors, so a misspelt preference is reported instead of quietly leaving its
// default in force. Types are strict too: 1 is not taken for true, the text "250" not for a
// number, and a delay must be whole and not negative. When two entries share a service, the later
// one is blamed, here plugins[1].
TEST(ShellConfigRead, RefusesABrokenFileNamingTheFileAndTheKey) {
    // An id needs at least two parts joined by dots, none of them empty or starting with a digit,
    // with no slash or space; "game", "org..game" and "org.1example.game" each break one of these
    // rules. Paths must stay inside the content: "a/../../outside.html" goes down one folder and
    // up two, so it ends outside. The oversized number matters because nlohmann reports it as
    // out_of_range and not as a parse_error, so handling syntax errors alone would miss it.
    const BadConfig cases[] = {
        {"", "not valid JSON"},
        {"{\"name\": \"Game\",", "not valid JSON"},
        {"[1, 2]", "top level"},
        {"4444000000e0000000001369188989006482305", "not valid JSON"},  // a number too large for any type
        {R"({"id": "org.example.game"})", "\"name\""},
        {R"({"name": "Game"})", "\"id\""},
        {R"({"name": "", "id": "org.example.game"})", "\"name\""},
        {R"({"name": "Game", "id": "../../etc"})", "\"id\""},
        {R"({"name": "Game", "id": "a/b"})", "\"id\""},
        {R"({"name": "Game", "id": ".hidden"})", "\"id\""},
        {R"({"name": "Game", "id": "game"})", "\"id\""},
        {R"({"name": "Game", "id": "org.1example.game"})", "\"id\""},
        {R"({"name": "Game", "id": "org..game"})", "\"id\""},
        {R"({"name": "Game", "id": "org.example.game "})", "\"id\""},
        {R"({"name": "Game", "id": "org.example.game", "startPage": "/etc/passwd"})", "\"startPage\""},
        {R"({"name": "Game", "id": "org.example.game", "startPage": "../outside.html"})", "\"startPage\""},
        {R"({"name": "Game", "id": "org.example.game", "startPage": "a/../../outside.html"})", "\"startPage\""},
        {R"({"name": "Game", "id": "org.example.game", "startPage": "a\u0000.html"})", "\"startPage\""},
        {R"({"name": "Game", "id": "org.example.game", "launchScreen": "../launch.png"})", "\"launchScreen\""},
        {R"({"name": "Game", "id": "org.example.game", "startPage": 3})", "\"startPage\""},
        {R"({"name": "Game", "id": "org.example.game", "colour": "blue"})", "\"colour\": unknown key"},
        {R"({"name": "Game", "id": "org.example.game", "preferences": []})", "\"preferences\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"AutoHideLaunchCover": "yes"}})",
         "\"preferences.AutoHideLaunchCover\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"LaunchCoverDelay": -1}})",
         "\"preferences.LaunchCoverDelay\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"LaunchCoverDelay": 1.5}})",
         "\"preferences.LaunchCoverDelay\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"LaunchCoverFadeTime": "250"}})",
         "\"preferences.LaunchCoverFadeTime\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"LogConsoleMessages": 1}})",
         "\"preferences.LogConsoleMessages\""},
        {R"({"name": "Game", "id": "org.example.game", "preferences": {"FadeSpeed": 1}})",
         "\"preferences.FadeSpeed\": unknown key"},
        {R"({"name": "Game", "id": "org.example.game", "plugins": {}})", "\"plugins\""},
        {R"({"name": "Game", "id": "org.example.game", "plugins": ["DidomiPlugin"]})", "\"plugins[0]\""},
        {R"({"name": "Game", "id": "org.example.game", "plugins": [{"class": "DidomiPlugin"}]})",
         "\"plugins[0].service\""},
        {R"({"name": "Game", "id": "org.example.game", "plugins": [{"service": "Ads", "class": "AdsPlugin"}]})",
         "unknown plugin class \"AdsPlugin\""},
        {R"({"name": "Game", "id": "org.example.game", "plugins": [{"service": "C", "class": "DidomiPlugin", "onStart": "no"}]})",
         "\"plugins[0].onStart\""},
        {R"({"name": "Game", "id": "org.example.game", "plugins": [{"service": "C", "class": "DidomiPlugin"}, {"service": "C", "class": "notificationAuthorization"}]})",
         "\"plugins[1].service\""},
    };
    for (const auto& c : cases) {
        auto config = parse(c.text);
        // Records the failure and moves on, so one wrongly accepted text does not hide the cases
        // after it, and message() is not asked of a success.
        if (config) {
            ADD_FAILURE() << "accepted: " << c.text;
            continue;
        }
        const std::string message = config.message();
        EXPECT_EQ(message.rfind("shell.json", 0), 0u) << message;
        EXPECT_NE(message.find(c.mustName), std::string::npos) << c.text << " -> " << message;
    }
}

TEST(ShellConfigRead, ASyntaxErrorSaysWhereItIs) {
    // The colon after "id" is missing, and that key stands on the third line of the text.
    auto config = parse("{\n  \"name\": \"Game\",\n  \"id\" \"org.example.game\"\n}");
    ASSERT_FALSE(config);
    EXPECT_NE(config.message().find("not valid JSON at line 3, column"), std::string::npos) << config.message();
}

TEST(ShellConfigRead, AMissingFileIsNamed) {
    // Goes through load, which takes a path instead of text, so the message has to carry the full
    // path.
    auto config = ShellConfig::load("/nonexistent/bundle/shell.json", knownClass);
    ASSERT_FALSE(config);
    EXPECT_NE(config.message().find("/nonexistent/bundle/shell.json"), std::string::npos);
}

struct FadeCase {
    const char* name;
    ShellPreferences preferences;
    // When false, no fade is expected at all, and the delay and duration of the case are never
    // compared.
    bool fades;
    std::chrono::milliseconds delay;
    std::chrono::milliseconds duration;
};

TEST(LaunchCoverFadeRules, FollowThePreferences) {
    // The duration is the larger of the given time and 250 ms: 800 stays 800, while 40 and 0 both
    // become 250. The delay has no such minimum and passes through unchanged, so 1200 stays 1200.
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
        // Must hold before the fade is read below. It also separates "no fade" from a fade of zero
        // length: with auto-hide off the result is empty even though a delay and a time were
        // given.
        ASSERT_EQ(fade.has_value(), c.fades) << c.name;
        if (!fade) continue;
        EXPECT_EQ(fade->delay, c.delay) << c.name;
        EXPECT_EQ(fade->duration, c.duration) << c.name;
    }
}

}  // namespace
