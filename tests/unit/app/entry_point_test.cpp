/*
 * Runs a probe program through the shell and checks the entry point from outside: its JSON on
 * standard output, its log on standard error and its exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

// A status of -1 means the probe did not exit normally, such as when a signal ended it.
struct ProbeRun {
    int status = -1;
    nlohmann::json seen;
    std::vector<std::string> logLines;
};

// args goes into the shell command as it is, so callers do their own quoting.
ProbeRun runProbe(const std::string& args, int exitStatus) {
    ProbeRun run;
    // The process id keeps test processes running side by side from sharing a file.
    const std::string errFile = "probe-stderr-" + std::to_string(getpid()) + ".txt";
    const std::string command =
        "PROBE_EXIT_STATUS=" + std::to_string(exitStatus) + " " + ENTRY_POINT_PROBE + " " + args + " 2>" + errFile;
    FILE* out = popen(command.c_str(), "r");
    std::string text;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), out)) text.append(buf.data(), n);
    // pclose waits for the command to end, so the error file is complete when it is read below.
    int raw = pclose(out);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.seen = nlohmann::json::parse(text, nullptr, false);
    FILE* err = fopen(errFile.c_str(), "r");
    std::string errText;
    while (size_t n = fread(buf.data(), 1, buf.size(), err)) errText.append(buf.data(), n);
    fclose(err);
    std::remove(errFile.c_str());
    std::istringstream lines(errText);
    for (std::string line; std::getline(lines, line);) run.logLines.push_back(line);
    return run;
}

TEST(EntryPoint, LogsTheDelegateClassOnceAndStartsTheLoopWithTheFixedName) {
    auto run = runProbe("", 0);
    size_t startupLines = 0;
    for (const auto& line : run.logLines) {
        if (line.find("AppDelegate class:") == std::string::npos) continue;
        ++startupLines;
        // The log prefix may vary, but nothing may follow the class name.
        EXPECT_TRUE(line.ends_with("] AppDelegate class: AppDelegate")) << line;
    }
    EXPECT_EQ(startupLines, 1u);
    EXPECT_EQ(run.seen["delegate"], "AppDelegate");
    EXPECT_TRUE(run.seen["principal"].is_null());
}

TEST(EntryPoint, PassesTheArgumentsUnchangedAndReturnsTheLoopsStatus) {
    for (int status : {0, 3, 42}) {
        auto run = runProbe("--first 'two words'", status);
        EXPECT_EQ(run.status, status);
        // The shell removes the single quotes and keeps the words together: program, --first and
        // "two words" make three.
        ASSERT_EQ(run.seen["argv"].size(), 3u);
        EXPECT_EQ(run.seen["argv"][0], ENTRY_POINT_PROBE);
        EXPECT_EQ(run.seen["argv"][1], "--first");
        EXPECT_EQ(run.seen["argv"][2], "two words");
    }
}

}  // namespace
