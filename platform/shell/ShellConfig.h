#pragma once

#include "foundation/Result.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShellPreferences {
    bool autoHideLaunchCover = true;
    std::chrono::milliseconds launchCoverDelay{0};
    std::chrono::milliseconds launchCoverFadeTime{250};
    bool logConsoleMessages = false;
};

struct PluginEntry {
    std::string service;    // the name the page script calls
    std::string className;  // the registered plugin class behind it
    bool onStart = false;   // created at start rather than on the first call
};

// The shell's configuration, shell.json among the application's resources.
struct ShellConfig {
    std::string name;                      // the window's title, and the name the prompts give the game
    std::string identifier;                // the application id: names the window's class and the user's folders
    std::string startPage = "index.html";  // a file name inside www/, as it is on disk
    std::string launchScreen = "launch.png";
    ShellPreferences preferences;
    std::vector<PluginEntry> plugins;

    const PluginEntry* pluginForService(const std::string& service) const;

    // A failure names the file and the offending key.
    static Result<ShellConfig> load(const std::filesystem::path& file,
                                    const std::function<bool(const std::string&)>& isPluginClass);
    static Result<ShellConfig> parse(const std::string& text, const std::string& fileName,
                                     const std::function<bool(const std::string&)>& isPluginClass);
};

// How the launch cover leaves once a page has loaded; absent when it stays.
struct LaunchCoverFade {
    std::chrono::milliseconds delay;
    std::chrono::milliseconds duration;
};
std::optional<LaunchCoverFade> launchCoverFadeFor(const ShellPreferences& preferences);
