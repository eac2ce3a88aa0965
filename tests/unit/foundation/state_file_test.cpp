#include "StateFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

TEST(StateFile, LivesInTheApplicationsFolderUnderTheStateHome) {
    TempDir dir;
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(StateFile("org.example.game", "consent.json").path(), dir.path() / "org.example.game" / "consent.json");
    // A relative state home is ignored, as the base directory rules require.
    setenv("XDG_STATE_HOME", "relative/dir", 1);
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(StateFile::stateDirectory("app"), dir.path() / ".local" / "state" / "app");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(StateFile::stateDirectory("app"), dir.path() / ".local" / "state" / "app");
}

TEST(StateFile, WritesCreateTheFolderAndReplaceTheWholeFile) {
    TempDir dir;
    StateFile file(dir.path() / "nested" / "state.json");
    EXPECT_FALSE(file.read().has_value());
    ASSERT_TRUE(file.write("first, longer contents"));
    ASSERT_TRUE(file.write("second"));
    EXPECT_EQ(file.read(), std::optional<std::string>("second"));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "nested"), fs::directory_iterator()), 1);
}

TEST(StateFile, AWriteClearsTemporariesLeftByAWriterThatDiedButNotOnesStillInUse) {
    TempDir dir;
    StateFile file(dir.path() / "state.json");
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
    EXPECT_EQ(file.read(), std::optional<std::string>("whole"));
}

TEST(StateFile, AWriteThatCannotHappenSaysWhy) {
    TempDir dir;
    dir.write("blocker", "a file where the folder should be");
    std::string error;
    EXPECT_FALSE(StateFile(dir.path() / "blocker" / "state.json").write("x", &error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
}

TEST(StateFile, AFailedWriteKeepsTheOldContents) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    StateFile file(dir.path() / "state.json");
    ASSERT_TRUE(file.write("old"));
    chmod(dir.path().c_str(), 0500);
    std::string error;
    EXPECT_FALSE(file.write("new", &error));
    chmod(dir.path().c_str(), 0700);
    EXPECT_NE(error.find("state.json"), std::string::npos) << error;
    EXPECT_EQ(file.read(), std::optional<std::string>("old"));
}

}  // namespace
