// The native side's own cost per request to the application's origin, without the engine:
// check the origin, decode and check the path, find the real file, and name its type.
#include "webview/AppScheme.h"

#include <glib.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Hands the call its index, so it can rotate through the inputs, and divides the wall time of the
// whole loop by the count. The callable's own work, such as picking a path or joining a string, is
// part of the figure.
template <class F>
double microsecondsPerCall(int calls, F&& call) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) call(i);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / calls;
}

}  // namespace

int main() {
    // g_autofree releases only the name; the directory itself stays until the remove_all at the
    // end.
    g_autofree char* dir = g_dir_make_tmp("scheme-bench-XXXXXX", nullptr);
    const fs::path root = fs::path(dir) / "www";
    const std::vector<std::string> files = {"index.html",      "game.js",        "lib/engine.mjs", "style.css",
                                            "levels/1 2.json", "game.wasm",      "img/hero.png",   "img/sky.webp",
                                            "sfx/jump.ogg",    "fonts/ui.woff2", "intro.mp4",      "licence.txt"};
    for (const auto& file : files) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    // Encoded once, outside the timed loops. The files on disk keep their plain names, so each
    // request has to be decoded to find its file.
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back("/" + appscheme::encodePath(file));

    constexpr int kCalls = 200000;
    // The three sums are printed at the end, so the measured calls have a result that is used and
    // cannot be optimised away.
    size_t served = 0;
    // The remainder walks the twelve files in turn: call 13 asks for entry 1, game.js. The count
    // matches kCalls only if every request was answered with 200.
    const double request = microsecondsPerCall(kCalls, [&](int i) {
        const std::string& path = paths[static_cast<size_t>(i) % paths.size()];
        served += appscheme::answer(root, "app://game" + path, path).status == 200;
    });
    size_t typeBytes = 0;
    const double type = microsecondsPerCall(kCalls, [&](int i) {
        typeBytes += appscheme::contentTypeFor(files[static_cast<size_t>(i) % files.size()]).size();
    });
    size_t ours = 0;
    const double origin = microsecondsPerCall(kCalls, [&](int i) {
        ours += appscheme::isAppOrigin("app://game" + paths[static_cast<size_t>(i) % paths.size()]);
    });
    std::printf(
        "request: %.2f us (%zu of %d served); of it, the type %.2f us (%zu bytes), the origin check %.2f us "
        "(%zu ours)\n",
        request, served, kCalls, type, typeBytes, origin, ours);
    fs::remove_all(dir);
    return 0;
}
