/*
 * Reads shell.json into a ShellConfig. load fetches the text and parse walks it with a
 * JsonConfigReader, naming the keys allowed at each level, so that a mistake is reported under the
 * key it was made in. The finished values then answer two questions: which plugin serves a
 * service, and how the launch cover fades.
 */
#include "shell/ShellConfig.h"

#include "foundation/FileContents.h"
#include "foundation/JsonText.h"

#include <gio/gio.h>
#include <set>

using nlohmann::json;

namespace {

// A floor applied in launchCoverFadeFor, not while reading: a shorter time in the file is accepted
// and raised later.
constexpr std::chrono::milliseconds kShortestFade{250};
// Ten minutes, the upper bound given for both the cover's delay and its fade time.
constexpr long long kLongestWaitMs = 600000;

// A path of the bundle's own, written the plain way: relative, and never stepping out.
bool isRelativePath(const std::string& path) {
    // A NUL is refused because C file functions would end the path there and open another name
    // than the one checked.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    // Whole segments are compared: "a..b.html" passes, while "levels/../index.html" is refused
    // even though it would stay inside.
    for (const auto& segment : std::filesystem::path(path))
        if (segment == "..") return false;
    return true;
}

ShellPreferences readPreferences(const json& p, const JsonConfigReader& r) {
    r.onlyKeys(p, "preferences",
               {"AutoHideLaunchCover", "LaunchCoverDelay", "LaunchCoverFadeTime", "LogConsoleMessages"});
    ShellPreferences prefs;
    // The fallback is the value prefs already holds, so a key left out keeps the default of
    // ShellPreferences.
    auto millis = [&](const char* key, std::chrono::milliseconds fallback) {
        return std::chrono::milliseconds(
            r.integer(p, key, std::string("preferences.") + key, 0, kLongestWaitMs, fallback.count()));
    };
    prefs.autoHideLaunchCover =
        r.boolean(p, "AutoHideLaunchCover", "preferences.AutoHideLaunchCover", prefs.autoHideLaunchCover);
    prefs.launchCoverDelay = millis("LaunchCoverDelay", prefs.launchCoverDelay);
    prefs.launchCoverFadeTime = millis("LaunchCoverFadeTime", prefs.launchCoverFadeTime);
    prefs.logConsoleMessages =
        r.boolean(p, "LogConsoleMessages", "preferences.LogConsoleMessages", prefs.logConsoleMessages);
    return prefs;
}

std::vector<PluginEntry> readPlugins(const json& list, const JsonConfigReader& r,
                                     const std::function<bool(const std::string&)>& isPluginClass) {
    std::vector<PluginEntry> plugins;
    std::set<std::string> services;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        const std::string where = "plugins[" + std::to_string(i) + "]";
        // The lines after a fail count on it not returning: here they go on to read e as an
        // object.
        if (!e.is_object()) r.fail(where, "expected an object");
        r.onlyKeys(e, where, {"service", "class", "onStart"});
        PluginEntry entry;
        entry.service = r.text(e, "service", where + ".service", true);
        entry.className = r.text(e, "class", where + ".class", true);
        entry.onStart = r.boolean(e, "onStart", where + ".onStart", false);
        // pluginForService returns the first match, so a second entry for the same service could
        // never be reached. A class, by contrast, may serve several services.
        if (!services.insert(entry.service).second)
            r.fail(where + ".service", "\"" + entry.service + "\" is mapped twice");
        // An empty isPluginClass skips this check; calling it would throw std::bad_function_call.
        if (isPluginClass && !isPluginClass(entry.className))
            r.fail(where + ".class", "unknown plugin class \"" + entry.className + "\"");
        plugins.push_back(std::move(entry));
    }
    return plugins;
}

}  // namespace

// The match is exact, case included. The pointer leads into plugins, so it holds only while that
// vector is left unchanged; null means that no entry maps the service.
const PluginEntry* ShellConfig::pluginForService(const std::string& service) const {
    for (const auto& entry : plugins) {
        if (entry.service == service) return &entry;
    }
    return nullptr;
}

// The path goes on to parse as the file name, so errors in the content name the file just as a
// failed read does.
Result<ShellConfig> ShellConfig::load(const std::filesystem::path& file,
                                      const std::function<bool(const std::string&)>& isPluginClass) {
    auto text = readSmallFile(file);
    if (!text) return makeError("Configuration", file.string() + ": cannot be read: " + text.message());
    return parse(*text, file.string(), isPluginClass);
}

Result<ShellConfig> ShellConfig::parse(const std::string& text, const std::string& fileName,
                                       const std::function<bool(const std::string&)>& isPluginClass) {
    return JsonConfigReader::read<ShellConfig>(text, fileName, [&](const json& root, const JsonConfigReader& r) {
        r.onlyKeys(root, "", {"name", "id", "startPage", "launchScreen", "preferences", "plugins"});
        ShellConfig config;
        config.name = r.text(root, "name", "name", true);
        config.identifier = r.text(root, "id", "id", true);
        // It names the application to the desktop, and folders of the user's.
        if (!g_application_id_is_valid(config.identifier.c_str()))
            r.fail("id",
                   "expected a reverse-domain name such as \"org.example.game\": two or more parts joined by '.', "
                   "each of letters, digits, '_' or '-' and not starting with a digit");
        // A missing key keeps the value ShellConfig starts with, and that default passes through
        // the same path check.
        config.startPage = r.text(root, "startPage", "startPage", false, config.startPage);
        if (!isRelativePath(config.startPage)) r.fail("startPage", "expected a path inside www/");
        config.launchScreen = r.text(root, "launchScreen", "launchScreen", false, config.launchScreen);
        if (!isRelativePath(config.launchScreen)) r.fail("launchScreen", "expected a path inside the bundle");
        // Both sections may be left out: preferences then keep their defaults, and plugins stays
        // as ShellConfig starts it.
        if (root.contains("preferences"))
            config.preferences = readPreferences(r.object(root, "preferences", "preferences"), r);
        if (root.contains("plugins"))
            config.plugins = readPlugins(r.array(root, "plugins", "plugins"), r, isPluginClass);
        return config;
    });
}

// No value means that the cover is not to be hidden by itself. Otherwise a fade time of 100 ms
// becomes 250 and one of 400 stays; the delay is passed on as it is, 0 included.
std::optional<LaunchCoverFade> launchCoverFadeFor(const ShellPreferences& preferences) {
    if (!preferences.autoHideLaunchCover) return std::nullopt;
    return LaunchCoverFade{preferences.launchCoverDelay, std::max(preferences.launchCoverFadeTime, kShortestFade)};
}
