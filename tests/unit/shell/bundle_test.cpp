/*
 * Builds small bundles in temporary folders and opens them, checking the start address or the
 * message of the refusal. A bundle needs a readable shell.json and a www folder holding the start
 * page. Refusals are checked by the file or key they name.
 */
#include "TempDir.h"
#include "shell/ShellBundle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Pairs the configured page with the one file that really exists, since the result depends on
// both.
struct StartPageCase {
    const char* name;
    const char* startPage;
    const char* file;  // what www/ holds
    const char* url;   // empty: refused
};

TEST(ShellBundleStartPage, NamesAFileOfTheContentFolderAndBecomesItsAddress) {
    // A hash or question mark is read against the files present: "lvl#1.html" exists under that
    // name, so its hash becomes %23, while "index.html#top" does not, so the part after the hash
    // stays a fragment. Characters of a name are percent-encoded, and a query keeps its
    // separators.
    const StartPageCase cases[] = {
        {"plain", "index.html", "index.html", "app://game/index.html"},
        {"in a folder", "levels/one.html", "levels/one.html", "app://game/levels/one.html"},
        {"a percent sign", "100%.html", "100%.html", "app://game/100%25.html"},
        {"a hash that is part of the name", "lvl#1.html", "lvl#1.html", "app://game/lvl%231.html"},
        {"a space", "my level.html", "my level.html", "app://game/my%20level.html"},
        {"accents", "\u00e9t\u00e9.html", "\u00e9t\u00e9.html", "app://game/%C3%A9t%C3%A9.html"},
        {"a query", "index.html?level=2&mode=hard", "index.html", "app://game/index.html?level=2&mode=hard"},
        {"a fragment", "index.html#top", "index.html", "app://game/index.html#top"},
        {"a query with a space", "index.html?name=a b", "index.html", "app://game/index.html?name=a%20b"},
        {"missing", "other.html", "index.html", ""},
        {"a folder", "levels", "levels/one.html", ""},
        {"a query on a missing page", "other.html?level=2", "index.html", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a page written for an earlier one cannot satisfy a later
        // one.
        TempDir bundle;
        bundle.write(std::string("www/") + c.file, "<!doctype html>");
        bundle.write("shell.json",
                     nlohmann::json{{"name", "Game"}, {"id", "org.example.game"}, {"startPage", c.startPage}}.dump());
        auto opened = ShellBundle::open(bundle.path(), nullptr);
        if (!*c.url) {
            ASSERT_FALSE(opened) << "accepted";
            EXPECT_NE(opened.message().find("key \"startPage\""), std::string::npos) << opened.message();
            EXPECT_NE(opened.message().find((bundle.path() / "shell.json").string()), std::string::npos);
            continue;
        }
        ASSERT_TRUE(opened) << opened.message();
        EXPECT_EQ(opened->startURL, c.url);
        EXPECT_EQ(opened->contentRoot(), bundle.path() / "www");
    }
}

TEST(ShellBundleContent, AMissingContentFolderIsNamed) {
    TempDir bundle;
    bundle.write("shell.json", R"({"name": "Game", "id": "org.example.game"})");
    auto opened = ShellBundle::open(bundle.path(), nullptr);
    ASSERT_FALSE(opened);
    // rfind with position 0 matches only at the start, so the message must begin with the folder's
    // path.
    EXPECT_EQ(opened.message().rfind((bundle.path() / "www").string() + ": missing", 0), 0u) << opened.message();
}

TEST(ShellBundleContent, AShellConfigurationThatIsNotAFileIsNamed) {
    TempDir bundle;
    // The content folder is valid, which leaves shell.json as the only thing to complain about.
    bundle.write("www/index.html", "x");
    std::filesystem::create_directories(bundle.path() / "shell.json");
    auto opened = ShellBundle::open(bundle.path(), nullptr);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.message().find("shell.json: cannot be read: is a folder"), std::string::npos) << opened.message();
}

}  // namespace
