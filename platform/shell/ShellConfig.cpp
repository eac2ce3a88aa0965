#include "ShellConfig.h"

#include "FileContents.h"

#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;

namespace {

constexpr std::chrono::milliseconds kShortestFade{250};

class Reader {
public:
    explicit Reader(std::string fileName) : file_(std::move(fileName)) {}

    [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
        throw ShellConfigError(file_ + ": key \"" + key + "\": " + problem);
    }

    void onlyKeys(const json& object, const std::string& where, const std::set<std::string>& known) const {
        for (const auto& [key, value] : object.items()) {
            if (!known.count(key)) fail(where.empty() ? key : where + "." + key, "unknown key");
        }
    }

    std::string text(const json& object, const std::string& key, const std::string& path, bool required,
                     std::string fallback = {}) const {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) fail(path, "missing; expected a text");
            return fallback;
        }
        if (!it->is_string() || it->get<std::string>().empty()) fail(path, "expected a non-empty text");
        return it->get<std::string>();
    }

    bool boolean(const json& object, const std::string& key, const std::string& path, bool fallback) const {
        auto it = object.find(key);
        if (it == object.end()) return fallback;
        if (!it->is_boolean()) fail(path, "expected true or false");
        return it->get<bool>();
    }

    std::chrono::milliseconds millis(const json& object, const std::string& key, const std::string& path,
                                     std::chrono::milliseconds fallback) const {
        auto it = object.find(key);
        if (it == object.end()) return fallback;
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 600000)
            fail(path, "expected a whole number of milliseconds from 0 to 600000");
        return std::chrono::milliseconds(it->get<long long>());
    }

private:
    std::string file_;
};

bool isSafeIdentifier(const std::string& id) {
    if (id.empty() || id.front() == '.' || id.size() > 200) return false;
    for (unsigned char ch : id) {
        if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_') return false;
    }
    return true;
}

bool isRelativePagePath(const std::string& page) {
    return !page.empty() && page.front() != '/' && page.find("..") == std::string::npos &&
           page.find('\\') == std::string::npos && page.find(':') == std::string::npos;
}

}  // namespace

const PluginEntry* ShellConfig::pluginForService(const std::string& service) const {
    for (const auto& entry : plugins) {
        if (entry.service == service) return &entry;
    }
    return nullptr;
}

ShellConfig ShellConfig::load(const std::filesystem::path& file,
                              const std::function<bool(const std::string&)>& isPluginClass) {
    auto text = readFileContents(file);
    if (!text) throw ShellConfigError(file.string() + ": cannot be read (missing from the application's resources?)");
    return parse(*text, file.string(), isPluginClass);
}

ShellConfig ShellConfig::parse(const std::string& text, const std::string& fileName,
                               const std::function<bool(const std::string&)>& isPluginClass) {
    Reader r(fileName);
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {  // also a number too large to hold, not only bad syntax
        throw ShellConfigError(fileName + ": not valid JSON: " + e.what());
    }
    if (!root.is_object()) throw ShellConfigError(fileName + ": expected a JSON object at the top level");
    r.onlyKeys(root, "", {"name", "id", "startPage", "launchScreen", "preferences", "plugins"});

    ShellConfig config;
    config.name = r.text(root, "name", "name", true);
    config.identifier = r.text(root, "id", "id", true);
    if (!isSafeIdentifier(config.identifier))
        r.fail("id", "expected letters, digits, '.', '-' or '_' only, not starting with '.'");
    config.startPage = r.text(root, "startPage", "startPage", false, config.startPage);
    if (!isRelativePagePath(config.startPage)) r.fail("startPage", "expected a path inside www/");
    config.launchScreen = r.text(root, "launchScreen", "launchScreen", false, config.launchScreen);
    if (!isRelativePagePath(config.launchScreen)) r.fail("launchScreen", "expected a path inside the bundle");

    if (auto it = root.find("preferences"); it != root.end()) {
        if (!it->is_object()) r.fail("preferences", "expected an object");
        const json& p = *it;
        r.onlyKeys(p, "preferences",
                   {"AutoHideLaunchCover", "LaunchCoverDelay", "LaunchCoverFadeTime", "LogConsoleMessages"});
        auto& prefs = config.preferences;
        prefs.autoHideLaunchCover =
            r.boolean(p, "AutoHideLaunchCover", "preferences.AutoHideLaunchCover", prefs.autoHideLaunchCover);
        prefs.launchCoverDelay =
            r.millis(p, "LaunchCoverDelay", "preferences.LaunchCoverDelay", prefs.launchCoverDelay);
        prefs.launchCoverFadeTime =
            r.millis(p, "LaunchCoverFadeTime", "preferences.LaunchCoverFadeTime", prefs.launchCoverFadeTime);
        prefs.logConsoleMessages =
            r.boolean(p, "LogConsoleMessages", "preferences.LogConsoleMessages", prefs.logConsoleMessages);
    }

    if (auto it = root.find("plugins"); it != root.end()) {
        if (!it->is_array()) r.fail("plugins", "expected an array");
        std::set<std::string> services;
        for (size_t i = 0; i < it->size(); ++i) {
            const json& e = (*it)[i];
            const std::string where = "plugins[" + std::to_string(i) + "]";
            if (!e.is_object()) r.fail(where, "expected an object");
            r.onlyKeys(e, where, {"service", "class", "onStart"});
            PluginEntry entry;
            entry.service = r.text(e, "service", where + ".service", true);
            entry.className = r.text(e, "class", where + ".class", true);
            entry.onStart = r.boolean(e, "onStart", where + ".onStart", false);
            if (!services.insert(entry.service).second)
                r.fail(where + ".service", "\"" + entry.service + "\" is mapped twice");
            if (isPluginClass && !isPluginClass(entry.className))
                r.fail(where + ".class", "unknown plugin class \"" + entry.className + "\"");
            config.plugins.push_back(std::move(entry));
        }
    }
    return config;
}

std::optional<LaunchCoverFade> launchCoverFadeFor(const ShellPreferences& preferences) {
    if (!preferences.autoHideLaunchCover) return std::nullopt;
    return LaunchCoverFade{preferences.launchCoverDelay, std::max(preferences.launchCoverFadeTime, kShortestFade)};
}
