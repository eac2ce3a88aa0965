#include "LogCapture.h"
#include "TempDir.h"
#include "webview/AppScheme.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class AppSchemeResolve : public ::testing::Test {
protected:
    // The served root is www, and secret.txt lies beside it, so reaching that file by any path
    // means the root was left. Two links lead out, "leak.txt" to the file and "up" to the parent
    // folder, while "alias.html" stays inside.
    void SetUp() override {
        dir.write("www/index.html", "<p>start</p>");
        dir.write("www/game/level 1.json", "{}");
        dir.write("www/é.txt", "unicode");
        // Exists to show that paths are decoded once: "/%252e%252e/x.txt" becomes "%2e%2e/x.txt"
        // and finds this file. A second decoding would turn it into "../x.txt".
        dir.write("www/%2e%2e/x.txt", "a folder really named so");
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
    // In this table 400 marks a path that cannot be read (a broken escape, a NUL or a backslash),
    // 403 one that would leave the root or hides a slash after "..", and 404 one that stays inside
    // but names no file.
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
        {"/game/..%2Findex.html", 403, nullptr},     // refused even where it would land inside
        {"/%252e%252e/x.txt", 200, "%2e%2e/x.txt"},  // decoded once only: a literal "%2e%2e" folder
        {"/%252e%252e/secret.txt", 404, nullptr},
        {"/leak.txt", 403, nullptr},  // a link that leads outside
        {"/up/secret.txt", 403, nullptr},
        {"/index.html%00.png", 400, nullptr},
        {"/a%zz", 400, nullptr},
        {"/trailing%", 400, nullptr},
        {"/half%2", 400, nullptr},
        {"/..\\secret.txt", 400, nullptr},
        {"/..%5csecret.txt", 400, nullptr},
        {"//etc/passwd", 404, nullptr},  // a doubled slash stays inside the root
        {"/%2Fetc/passwd", 404, nullptr},
    };
    for (const auto& c : cases) {
        auto r = appscheme::resolve(root(), c.path);
        EXPECT_EQ(r.status, c.status) << c.path << " (" << r.reason << ")";
        if (c.file) {
            // canonical() resolves links on both sides, so "/alias.html" has to report index.html,
            // and a temporary folder that is itself reached through a link still compares equal.
            EXPECT_EQ(r.file, fs::canonical(root() / c.file)) << c.path;
        } else {
            EXPECT_FALSE(r.reason.empty()) << c.path;
        }
    }
}

TEST_F(AppSchemeResolve, ARawNulInThePathIsRefused) {
    using namespace std::string_view_literals;
    // The sv literal keeps the bytes after the NUL. As a plain C string the path would end there
    // and look like "/index.html", which is served.
    EXPECT_EQ(appscheme::resolve(root(), "/index.html\0.png"sv).status, 400);
}

TEST(AppSchemeContentType, NamesTheTypesAGameShips) {
    // Extensions match whatever their case, and unknown or absent ones fall back to a plain byte
    // stream. Scripts and wasm depend on exact types: browsers refuse module scripts without a
    // JavaScript type, and streaming compilation of wasm accepts no parameter such as a charset.
    const std::pair<const char*, const char*> cases[] = {
        {"a.html", "text/html; charset=utf-8"},
        {"a.HTM", "text/html; charset=utf-8"},
        {"a.js", "text/javascript; charset=utf-8"},
        {"a.mjs", "text/javascript; charset=utf-8"},
        {"A.MJS", "text/javascript; charset=utf-8"},
        {"a.css", "text/css; charset=utf-8"},
        {"a.json", "application/json; charset=utf-8"},
        {"a.txt", "text/plain; charset=utf-8"},
        {"a.xml", "application/xml; charset=utf-8"},
        {"a.svg", "image/svg+xml; charset=utf-8"},
        {"a.wasm", "application/wasm"},
        {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"a.webp", "image/webp"},
        {"a.gif", "image/gif"},
        {"a.ico", "image/vnd.microsoft.icon"},
        {"a.mp3", "audio/mpeg"},
        {"a.ogg", "audio/ogg"},
        {"a.wav", "audio/x-wav"},
        {"a.m4a", "audio/mp4"},
        {"a.mp4", "video/mp4"},
        {"a.webm", "video/webm"},
        {"a.woff", "font/woff"},
        {"a.woff2", "font/woff2"},
        {"a.ttf", "font/ttf"},
        {"a.otf", "font/otf"},
        {"levels/1.png", "image/png"},
        {"noext", "application/octet-stream"},
        {"a.unknown-ext", "application/octet-stream"},
    };
    for (const auto& [file, type] : cases) EXPECT_EQ(appscheme::contentTypeFor(file), type) << file;
}

TEST(AppSchemeOrigin, AcceptsOnlyTheApplicationsOwnOrigin) {
    const std::pair<const char*, bool> cases[] = {
        {"app://game/index.html", true},
        {"app://game", true},
        {"app://game/?q=1", true},
        {"app://game#top", true},
        {"APP://GAME/index.html", true},
        {"app://game:/index.html", true},  // an empty port is no port
        {"app://game/%00/a%20b", true},    // escapes in the path are the resolver's business
        {"app://game.evil/", false},
        {"app://gamer/", false},
        {"app://game:8080/", false},
        {"app://game:0/", false},
        {"app://user@game/", false},
        {"app://@game/", false},
        {"app://game;x/", false},
        {"app://game:;088/x", false},  // not a port, and not our host either
        {"app://game./", false},
        {"app://g%61me/", false},  // another host to the engine
        {"app:///index.html", false},
        {"app://other/", false},
        {"https://game/", false},
        {"about:blank", false},
        {"data:text/html,hi", false},
        {"app:game/index.html", false},
        {"app://game/a%zz", true},  // a stray '%' is the resolver's business, not another origin
        {"app://game/data.json?off=50%", true},
        {"app://game/#50%", true},
        {"app://game\\evil/", false},
        {"app:// game/", false},
        {"", false},
    };
    for (const auto& [uri, ok] : cases) EXPECT_EQ(appscheme::isAppOrigin(uri), ok) << uri;
}

TEST_F(AppSchemeResolve, ARefusalIsLoggedOnOneShortLine) {
    // Far longer than a log line should be, to show that the address is cut short and not copied
    // whole.
    const std::string longUri = "app://game/" + std::string(70000, 'a') + ".html";
    const std::pair<std::string, const char*> cases[] = {
        {longUri, "Refused to serve app://game/aaaa"},
        {"app://game/x\nAppDelegate class: Evil", "Refused to serve app://game/x\\x0aAppDelegate class: Evil: "},
        {"app://other/\r\x1b[2J", "Refused to serve app://other/\\x0d\\x1b[2J: not the application's origin (403)"},
    };
    for (const auto& [uri, expected] : cases) {
        // A new capture for each case, so the count of one line below belongs to this refusal
        // alone.
        LogCapture log;
        auto r = appscheme::answer(root(), uri, uri.substr(std::string("app://game").size()));
        EXPECT_NE(r.status, 200);
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << uri.substr(0, 40);
        // rfind with position 0 can match only at the start, so this tests that the line begins
        // with the expected text.
        EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0].substr(0, 200);
        EXPECT_LT(lines[0].size(), 300u);
        // An escape character could start a terminal control sequence when the log is displayed,
        // so it must be written out just like line breaks.
        EXPECT_EQ(lines[0].find_first_of("\r\n\x1b"), std::string::npos) << lines[0];
    }
}

TEST_F(AppSchemeResolve, AServedFileIsNotLogged) {
    LogCapture log;
    // Only refusals are logged; a served page would otherwise add a line for each of its files.
    EXPECT_EQ(appscheme::answer(root(), "app://game/index.html", "/index.html").status, 200);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
