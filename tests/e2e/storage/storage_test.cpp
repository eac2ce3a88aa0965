// What the host keeps for a game between starts: its web data apart from every other game's,
// and its state files, which nothing in their place can hang or lose.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace std::chrono_literals;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Takes the default configuration for the page, replaces only the id and rewrites shell.json in
// the bundle. The stream is a temporary, closed at the end of its statement, so the file is
// complete before a caller starts the host.
void setConfig(const HostHarness& host, const std::string& id, const std::string& startPage) {
    auto config = HostHarness::defaultConfig(startPage);
    config["id"] = id;
    std::ofstream(host.bundleDir() / "shell.json") << config.dump(2);
}

// What the page found stored at this start.
json storageRead(HostHarness& host, size_t from) {
    // The caller takes from before it starts the host. Lines of an earlier start also say "STORAGE
    // read " and would otherwise match.
    std::string line = host.lineContaining("STORAGE read ", 30s, from);
    EXPECT_FALSE(line.empty()) << "the page never read its storage";
    // The prefix is 13 characters long, so parsing begins at the JSON right after it. With no line
    // found, substr would throw; the null value returned instead simply fails the caller's
    // comparison.
    return line.empty() ? json() : json::parse(line.substr(line.find("STORAGE read ") + 13));
}

TEST(WebData, EachGameKeepsItsOwnAndFindsItAgainAfterARestart) {
    HostHarness host({.sampleResources = true, .pages = "storage", .shellConfig = nullptr});
    // The harness was given a null configuration, so shell.json has to be written here before the
    // first start.
    setConfig(host, "org.example.alpha", "storage.html?write=alpha-progress");
    size_t from = host.lineCount();
    host.start();
    EXPECT_EQ(storageRead(host, from), (json{{"local", nullptr}, {"indexed", nullptr}}));
    // Stopping before the page reports its write could leave nothing stored, and the last start
    // would then fail for that reason alone.
    ASSERT_TRUE(host.waitForLine("STORAGE wrote", 30s, from));
    ASSERT_EQ(host.stop(), 0);

    // Another game of the same user, on the same origin: it sees nothing of the first one's.
    setConfig(host, "org.example.beta", "storage.html");
    from = host.lineCount();
    host.start();
    EXPECT_EQ(storageRead(host, from), (json{{"local", nullptr}, {"indexed", nullptr}}));
    ASSERT_EQ(host.stop(), 0);

    // Back to the first id, now without the write parameter: the values read can only come from
    // the first start.
    setConfig(host, "org.example.alpha", "storage.html");
    from = host.lineCount();
    host.start();
    EXPECT_EQ(storageRead(host, from), (json{{"local", "alpha-progress"}, {"indexed", "alpha-progress"}}));
    ASSERT_EQ(host.stop(), 0);

    EXPECT_TRUE(fs::is_directory(host.dataHome() / "org.example.alpha"));
    EXPECT_TRUE(fs::is_directory(host.cacheHome() / "org.example.alpha"));
    // Nothing went to the engine's folders, which every program of the user shares.
    EXPECT_FALSE(fs::exists(host.dataHome() / "webkitgtk"));
    EXPECT_FALSE(fs::exists(host.cacheHome() / "webkitgtk"));
}

// ---- State files: whatever stands in their place ----

const std::string kAppId = "org.example.testgame";

// One way to spoil a state file. The name ends the test's name; put creates something at a path
// that is still free, in a folder that already exists.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> put;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class DamagedStateFiles : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStateFiles, AreToldOnceEachAndReplacedByTheNextChoice) {
    HostHarness host(
        {.sampleResources = true, .pages = "storage", .shellConfig = HostHarness::defaultConfig("state.html")});
    const fs::path folder = host.stateHome() / kAppId;
    fs::create_directories(folder);
    const fs::path consent = folder / "consent-choice.json", permission = folder / "notification-authorization";
    // Both files are spoiled before the start, so the host meets the damage the first time it
    // reads them.
    GetParam().put(consent);
    GetParam().put(permission);

    host.start();
    // As if nothing were stored: the question of each plugin is still open.
    EXPECT_EQ(pageResult(host, "consent"), "false");
    EXPECT_EQ(pageResult(host, "undecided"), "true");
    EXPECT_EQ(pageResult(host, "agreed"), "ok");
    // The key is sent after the log shows the question, so that there is a prompt to receive it.
    ASSERT_TRUE(host.waitForLine("Notification permission: asking the user", 30s));
    host.sendKeys({"Return"});
    EXPECT_EQ(pageResult(host, "requested"), "ok");
    // Counted after both choices were made, so a repeated complaint from a later read or from the
    // write would also raise the number.
    EXPECT_EQ(host.countLines("is unusable"), 2u) << "one line for each file";
    ASSERT_EQ(host.stop(), 0);

    // Good files now stand in their places.
    auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // symlink_status does not follow links. A link left in place would pass a plain
    // is_regular_file check, because its target is a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(consent)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(permission)));
    EXPECT_EQ(json::parse(read(consent), nullptr, false)["purposes"]["select_personalized_ads"], true);
    EXPECT_EQ(read(permission), "2\n");
    // Exists only in the LinkToElsewhere case, where both state paths link to this one file; a
    // write through either would change it.
    if (fs::exists(folder / "elsewhere")) {
        EXPECT_EQ(read(folder / "elsewhere"), "untouched") << "written through a link";
    }
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each entry runs the test once, with a name ending in, for example, "/Fifo". Opening a FIFO for
// reading blocks while it has no writer, and a folder with a child cannot be removed by a plain
// remove.
INSTANTIATE_TEST_SUITE_P(
    InTheirPlace, DamagedStateFiles,
    ::testing::Values(Damage{"Fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
                      Damage{"Folder", [](const fs::path& p) { fs::create_directories(p / "something"); }},
                      Damage{"HugeSparseFile",
                             [](const fs::path& p) {
                                 // Starts with a plausible value, then grows to 1 GiB (2^30 bytes)
                                 // of zeros, which take no disk space where the file system
                                 // supports holes.
                                 writeText(p, "2");
                                 fs::resize_file(p, 1ull << 30);
                             }},
                      Damage{"BinaryGarbage",
                             [](const fs::path& p) {
                                 // The literal is split because E would otherwise be read as
                                 // another hex digit of \x7f. The length is explicit because of
                                 // the NUL, at which the string would end after 4 bytes.
                                 writeText(p, std::string("\x7f"
                                                          "ELF\0\xff\xfe\x01 garbage",
                                                          14));
                             }},
                      Damage{"LinkToElsewhere",
                             [](const fs::path& p) {
                                 writeText(p.parent_path() / "elsewhere", "untouched");
                                 fs::create_symlink(p.parent_path() / "elsewhere", p);
                             }}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- A choice made before the consent client is ready ----

TEST(EarlyChoice, IsReflectedAtOnceAndFoundAgainAfterARestart) {
    HostHarness host({.sampleResources = true,
                      .pages = "storage",
                      .shellConfig = HostHarness::defaultConfig("early-choice.html?agree-first")});
    host.start();
    EXPECT_EQ(pageResult(host, "answer before ready"), "true");
    EXPECT_EQ(pageResult(host, "answer"), "true");
    EXPECT_EQ(pageResult(host, "collect"), "false");
    ASSERT_EQ(host.stop(), 0);

    // The same configuration without agree-first, so this time the answer has to come from what
    // the first start stored.
    std::ofstream(host.bundleDir() / "shell.json") << HostHarness::defaultConfig("early-choice.html").dump(2);
    // The first start reported results under the same names; counting from here leaves them out.
    const size_t from = host.lineCount();
    host.start();
    EXPECT_EQ(pageResult(host, "answer", 30s, from), "true");
    EXPECT_EQ(pageResult(host, "collect", 30s, from), "false");
}

}  // namespace
