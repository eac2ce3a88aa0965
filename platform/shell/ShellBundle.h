#pragma once

#include "foundation/Result.h"
#include "shell/ShellConfig.h"

#include <filesystem>
#include <functional>
#include <string>

// The bundle as the shell runs it: shell.json, checked against the files beside it.
struct ShellBundle {
    std::filesystem::path resourcePath;
    ShellConfig config;
    // The start page's address in the application's origin, its file name percent-encoded.
    std::string startURL;

    std::filesystem::path contentRoot() const { return resourcePath / "www"; }
    std::filesystem::path launchImage() const { return resourcePath / config.launchScreen; }

    // Reads shell.json and checks that www/ is a folder and that the start page is a file in it
    // that the application's origin serves. A failure names the file (and the key) to mend.
    // The start page names a file, whatever characters its name holds ("100%.html",
    // "lvl#1.html"); where no file has the whole name, what follows a '?' or '#' in it is the
    // page's query or fragment ("index.html?level=2").
    static Result<ShellBundle> open(const std::filesystem::path& resourcePath,
                                    const std::function<bool(const std::string&)>& isPluginClass);
};
