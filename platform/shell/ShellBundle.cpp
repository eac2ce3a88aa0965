/*
 * Opens a bundle in one pass: loads shell.json, checks www/ and the start page against the disk,
 * and builds the start address last, from the name that was found.
 */
#include "shell/ShellBundle.h"

#include "webview/AppScheme.h"

#include <system_error>

namespace fs = std::filesystem;

Result<ShellBundle> ShellBundle::open(const fs::path& resourcePath,
                                      const std::function<bool(const std::string&)>& isPluginClass) {
    const fs::path configFile = resourcePath / "shell.json";
    auto config = ShellConfig::load(configFile, isPluginClass);
    if (!config) return config.error();
    ShellBundle bundle{resourcePath, std::move(*config), {}};

    std::error_code ec;
    const fs::path www = bundle.contentRoot();
    // With ec given, a folder that cannot be examined counts as missing instead of throwing.
    if (!fs::is_directory(www, ec))
        return makeError("Bundle", www.string() + ": missing; the game's pages belong in this folder");

    // Checked the way the page will be served, so that what passes here also loads.
    const std::string& startPage = bundle.config.startPage;
    std::string file = startPage, suffix;
    auto page = appscheme::resolve(www, appscheme::encodePath(file));
    // The whole name is tried first. For "index.html?level=2", if no such file is served, cut is
    // 10, the file becomes "index.html" and "?level=2" the suffix. A '?' or '#' in first place is
    // not split off, as no file name would be left.
    if (const size_t cut = startPage.find_first_of("?#"); page.status != 200 && cut != std::string::npos && cut > 0) {
        auto withoutQuery = appscheme::resolve(www, appscheme::encodePath(startPage.substr(0, cut)));
        if (withoutQuery.status == 200) {
            page = withoutQuery;
            file = startPage.substr(0, cut);
            suffix = appscheme::encodeQuery(startPage.substr(cut));
        }
    }
    // If the shorter name failed too, page still holds the reason for the whole name.
    if (page.status != 200)
        return makeError("Bundle", configFile.string() + ": key \"startPage\": \"" + startPage +
                                       "\" cannot be served from www/: " + page.reason);
    bundle.startURL = appscheme::urlForPage(file) + suffix;
    return bundle;
}
