#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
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
    std::string name;
    std::string identifier;  // names the user's state folder
    std::string startPage = "index.html";
    std::string launchScreen = "launch.png";
    ShellPreferences preferences;
    std::vector<PluginEntry> plugins;

    const PluginEntry* pluginForService(const std::string& service) const;

    // Throws ShellConfigError naming the file and the offending key.
    static ShellConfig load(const std::filesystem::path& file,
                            const std::function<bool(const std::string&)>& isPluginClass);
    static ShellConfig parse(const std::string& text, const std::string& fileName,
                             const std::function<bool(const std::string&)>& isPluginClass);
};

class ShellConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the launch cover leaves once a page has loaded; absent when it stays.
struct LaunchCoverFade {
    std::chrono::milliseconds delay;
    std::chrono::milliseconds duration;
};
std::optional<LaunchCoverFade> launchCoverFadeFor(const ShellPreferences& preferences);
