#include "TempDir.h"
#include "webview/AppScheme.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class AppSchemeResolve : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("www/index.html", "<p>start</p>");
        dir.write("www/game/level 1.json", "{}");
        dir.write("www/é.txt", "unicode");
        dir.write("secret.txt", "outside");
        fs::create_symlink(dir.path() / "secret.txt", dir.path() / "www" / "leak.txt");
        fs::create_symlink(dir.path(), dir.path() / "www" / "up");
        fs::create_symlink(dir.path() / "www" / "index.html", dir.path() / "www" / "alias.html");
        fs::create_directories(dir.path() / "www" / "empty");
    }
    fs::path root() const { return dir.path() / "www"; }
    TempDir dir;
};

struct PathCase {
    const char* path;
    int status;
    const char* file;  // relative to www/ when served
};

TEST_F(AppSchemeResolve, ServesOnlyFilesInsideTheContentFolder) {
    const PathCase cases[] = {
        {"/index.html", 200, "index.html"},
        {"/", 200, "index.html"},
        {"", 200, "index.html"},
        {"/game/level%201.json", 200, "game/level 1.json"},
        {"/%C3%A9.txt", 200, "é.txt"},
        {"/./index.html", 200, "index.html"},
        {"/alias.html", 200, "index.html"},  // a link that stays inside
        {"/missing.html", 404, nullptr},
        {"/empty", 404, nullptr},   // a folder is not a file
        {"/empty/", 404, nullptr},  // nor is its missing index
        {"/../secret.txt", 403, nullptr},
        {"/game/../../secret.txt", 403, nullptr},
        {"/%2e%2e/secret.txt", 403, nullptr},
        {"/%2E%2E%2Fsecret.txt", 403, nullptr},  // an escaped slash reopens traversal once decoded
        {"/..%2fsecret.txt", 403, nullptr},
        {"/%252e%252e/secret.txt", 404, nullptr},  // decoded once only: a literal "%2e%2e" folder
        {"/leak.txt", 403, nullptr},               // a link that leads outside
        {"/up/secret.txt", 403, nullptr},
        {"/index.html%00.png", 400, nullptr},
        {"/a%zz", 400, nullptr},
        {"/trailing%", 400, nullptr},
        {"/..\\secret.txt", 400, nullptr},
        {"//etc/passwd", 404, nullptr},  // a doubled slash stays inside the root
    };
    for (const auto& c : cases) {
        auto r = appscheme::resolve(root(), c.path);
        EXPECT_EQ(r.status, c.status) << c.path << " (" << r.reason << ")";
        if (c.file) {
            EXPECT_EQ(r.file, fs::canonical(root() / c.file)) << c.path;
        } else {
            EXPECT_FALSE(r.reason.empty()) << c.path;
        }
    }
}

TEST(AppSchemeMime, NamesTheTypesAGameUses) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.html", "text/html"},
        {"a.HTM", "text/html"},
        {"a.js", "text/javascript"},
        {"a.mjs", "text/javascript"},
        {"a.css", "text/css"},
        {"a.json", "application/json"},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.svg", "image/svg+xml"},
        {"a.webp", "image/webp"},
        {"a.woff2", "font/woff2"},
        {"a.ttf", "font/ttf"},
        {"a.mp3", "audio/mpeg"},
        {"a.ogg", "audio/ogg"},
        {"a.wav", "audio/wav"},
        {"a.wasm", "application/wasm"},
        {"noext", "application/octet-stream"},
    };
    for (const auto& [file, type] : cases) EXPECT_EQ(appscheme::mimeTypeFor(file), type) << file;
}

TEST(AppSchemeOrigin, AcceptsOnlyTheApplicationsOwnOrigin) {
    const std::pair<const char*, bool> cases[] = {
        {"app://game/index.html", true}, {"app://game", true},
        {"app://game/?q=1", true},       {"APP://GAME/index.html", true},
        {"app://game.evil/", false},     {"app://gamer/", false},
        {"app://game:8080/", false},     {"app://user@game/", false},
        {"app://other/", false},         {"https://game/", false},
        {"about:blank", false},          {"data:text/html,hi", false},
        {"app:game/index.html", false},  {"", false},
    };
    for (const auto& [uri, ok] : cases) EXPECT_EQ(appscheme::isAppOrigin(uri), ok) << uri;
}

}  // namespace
