/*
 * Runs StateFile against real files in a temporary directory: its location, whole-file
 * replacement, clearing of stale temporaries, writes that fail, and unsuitable things standing at
 * its path. A read has two layers, a result that may fail with a message and, inside it, text that
 * may be absent. Loading adds a decoder on top and turns an unusable file into an empty optional
 * plus a log line, so those tests set up a LogCapture before they call it.
 */
#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/StateFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives nullopt both for a failed read and for a missing file, but only the failed read trips the
// expectation, so a caller that expects nullopt is still told about an error.
std::optional<std::string> contents(const StateFile& file) {
    auto text = file.read();
    EXPECT_TRUE(text) << text.message();
    return text ? *text : std::nullopt;
}

TEST(StateFile, LivesInTheApplicationsFolderUnderTheStateHome) {
    TempDir dir;
    // GLib reads the variable once per process, and every test runs in a process of its own.
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(StateFile::folderFor("org.example.game"), dir.path() / "org.example.game");
}

TEST(StateFile, WritesCreateTheFolderAndReplaceTheWholeFile) {
    TempDir dir;
    // Neither the folder nor the file exists yet, so the read must succeed with nothing in it and
    // the first write has to create the folder.
    StateFile file(dir.path() / "nested" / "state.json");
    EXPECT_EQ(contents(file), std::nullopt);
    // The longer text goes first on purpose: writing over it in place without truncating would
    // leave "second longer contents".
    ASSERT_TRUE(file.write("first, longer contents"));
    ASSERT_TRUE(file.write("second"));
    EXPECT_EQ(contents(file), std::optional<std::string>("second"));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "nested"), fs::directory_iterator()), 1);
}

TEST(StateFile, AWriteClearsTemporariesLeftByAWriterThatDiedButNotOnesStillInUse) {
    TempDir dir;
    StateFile file(dir.path() / "state.json");
    // Each file tests one condition: the first has this file's temporary prefix and is an hour
    // old, the second has the prefix but is fresh, the third is old but belongs to another file.
    // Only the first may go.
    auto abandoned = dir.write("state.json.tmp-dead01", "half");
    auto inUse = dir.write("state.json.tmp-live01", "being written");
    auto unrelated = dir.write("other.json.tmp-old001", "not ours");
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(abandoned, longAgo);
    fs::last_write_time(unrelated, longAgo);
    ASSERT_TRUE(file.write("whole"));
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(inUse));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_EQ(contents(file), std::optional<std::string>("whole"));
}

TEST(StateFile, AWriteThatCannotHappenSaysWhy) {
    TempDir dir;
    // A regular file in the folder's place makes the write fail whatever the user's privileges,
    // which removing permissions would not do for root.
    dir.write("blocker", "a file where the folder should be");
    auto written = StateFile(dir.path() / "blocker" / "state.json").write("x");
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("blocker"), std::string::npos) << written.message();
}

// The file-size limit stops a write part way, for root as for anyone: the disk filling up
// while the new contents go out.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write call fails with an error that the code under test can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit drops. The hard limit stays as it was, so an unprivileged process
        // can raise the soft one again afterwards.
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // The limit is lifted before the handler comes back, so the signal is never deadly while the
    // limit still applies.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(StateFile, AWriteCutShortKeepsTheOldContentsAndLeavesNoTemporary) {
    TempDir dir;
    StateFile file(dir.path() / "state.json");
    ASSERT_TRUE(file.write("old"));
    Result<void> written;
    {
        // Only 8 of the 42 bytes fit. The limit covers the whole process, so the block ends before
        // the checks below, which may themselves write output.
        FileSizeLimit limit(8);
        written = file.write("new contents, longer than the limit allows");
    }
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("cannot write " + file.path().string()), std::string::npos) << written.message();
    EXPECT_EQ(contents(file), std::optional<std::string>("old"));
    // The single entry is state.json itself, so the partly written temporary is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The function puts the unsuitable thing at the given path, and the last field is a fragment that
// the read's message must contain.
struct UnusableCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* why;
};

// What may stand where a state file should be: each is refused at once, never read whole, and
// the next write puts a good file in its place.
TEST(StateFile, WhatIsNotASmallRegularFileIsRefusedAtOnceAndReplacedByTheNextWrite) {
    const UnusableCase cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "folder"},
        {"a huge sparse file",
         [](const fs::path& p) {
             std::ofstream(p).close();
             // Growing the file by resizing sets its length to 1 GiB without writing that much
             // data.
             fs::resize_file(p, 1ull << 30);
         },
         "larger than"},
        {"a link to elsewhere",
         [](const fs::path& p) {
             // The target holds a readable value, so a read that followed the link would succeed,
             // and a write that followed it would change the "2" checked at the end.
             std::ofstream(p.parent_path() / "elsewhere") << "2";
             fs::create_symlink(p.parent_path() / "elsewhere", p);
         },
         "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        StateFile file(dir.path() / "state");
        c.make(file.path());
        // Opening a FIFO in the ordinary way waits for a writer, and reading a gigabyte takes
        // time; the bound catches a slow refusal.
        const auto started = std::chrono::steady_clock::now();
        auto text = file.read();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        ASSERT_FALSE(text);
        EXPECT_NE(text.message().find(c.why), std::string::npos) << text.message();

        LogCapture log;
        // This decoder accepts any text, so an empty result can only come from the refused read.
        // The first two labels reappear in the log line checked below.
        auto loaded = file.load([](const std::string& t) { return std::optional<std::string>(t); },
                                {"Tests", "answer", "asking again"});
        EXPECT_FALSE(loaded.has_value());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("Tests: the stored answer in " + file.path().string() + " is unusable ("),
                  std::string::npos)
            << log.lines()[0];

        // Noted before the write, because afterwards the path is a regular file in every case.
        const bool wasFolder = fs::is_directory(file.path());
        auto written = file.write("1");
        ASSERT_TRUE(written) << written.message();
        EXPECT_EQ(contents(file), std::optional<std::string>("1"));
        if (wasFolder) {
            // Moved aside with what it held, not deleted.
            size_t kept = 0;
            // The old folder is expected under its own name inside a new folder with the
            // "state.unusable-" prefix. Each match adds one, so a total of 1 means the contents
            // survived in exactly one place.
            for (const auto& entry : fs::directory_iterator(dir.path()))
                if (entry.path().filename().string().rfind("state.unusable-", 0) == 0)
                    kept += fs::exists(entry.path() / "state" / "inside");
            EXPECT_EQ(kept, 1u);
        }
        // Present only in the link case.
        if (fs::exists(dir.path() / "elsewhere")) {
            std::ifstream elsewhere(dir.path() / "elsewhere");
            std::string kept;
            elsewhere >> kept;
            EXPECT_EQ(kept, "2") << "the write followed the link";
        }
    }
}

TEST(StateFile, ContentsThatDoNotDecodeAreLoggedAndCountAsNone) {
    TempDir dir;
    StateFile file(dir.path() / "state");
    ASSERT_TRUE(file.write("garbage"));
    LogCapture log;
    // The text reads well but the decoder rejects it, so the logged reason is built from the
    // label, "not a number", and the line ends with the third string.
    auto decoded = file.load([](const std::string&) { return std::optional<int>(); }, {"Tests", "number", "none"});
    EXPECT_FALSE(decoded.has_value());
    EXPECT_TRUE(log.containsText("is unusable (not a number); none")) << (log.lines().empty() ? "" : log.lines()[0]);
    // No file at all is no state, and nothing to tell.
    LogCapture quiet;
    // The decoder would return 1 for any text, so an empty result shows that a missing file does
    // not count as empty contents.
    EXPECT_FALSE(StateFile(dir.path() / "absent")
                     .load([](const std::string&) { return std::optional<int>(1); }, {"Tests", "number", "none"}));
    EXPECT_TRUE(quiet.lines().empty());
}

}  // namespace
