// A page at its worst for the bridge: calls at the limits, in the shapes that cost the host the
// most, as many as it can send. The window keeps drawing and answering keys, the host's memory
// stays bounded, and the calls past a bound get their failure at once.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The host keeps at most 64 MiB, by an estimate that is at least what they take, for the calls
// that wait, and lets at most 64 MiB of messages be on their way to it. On top of that come the
// prompt's window, the texts the engine hands over and frees later, and in the engine's process
// what the page itself made to send its calls. Without the bounds, the same pages take the host
// and its engine past 1 GB and its own process past 400 MB.
constexpr long kWaitingBoundKiB = 192 * 1024;   // the host and its engine
constexpr long kOnTheWayBoundKiB = 100 * 1024;  // the host's own process

class Bounds : public ::testing::Test {
protected:
    // Starts the page's scenario with a key, as the web view holds the keyboard once the page shows.
    void start(const std::string& scenario) {
        host = std::make_unique<HostHarness>(
            BundleSpec{.sampleResources = true,
                       .pages = "bounds",
                       .shellConfig = HostHarness::defaultConfig("index.html?scenario=" + scenario)});
        host->start();
        EXPECT_TRUE(host->waitForLine("page ready", 30s));
        EXPECT_TRUE(host->waitForLine("Launch cover hidden", 30s));
        memoryBefore = {host->processTreeRssKiB(), host->processRssKiB()};
        host->sendKeys({"s"});
    }
    // The page's result, and the most memory the host and its engine, and the host alone, have
    // grown by until it came.
    json resultWatchingMemory(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        do {
            treeGrowth = std::max(treeGrowth, host->processTreeRssKiB() - memoryBefore.first);
            hostGrowth = std::max(hostGrowth, host->processRssKiB() - memoryBefore.second);
        } while (!host->waitForLine("RESULT {\"name\":\"" + name + "\"", 100ms) &&
                 std::chrono::steady_clock::now() < deadline);
        return pageResult(*host, name, 1s);
    }

    std::unique_ptr<HostHarness> host;
    std::pair<long, long> memoryBefore;
    long treeGrowth = 0, hostGrowth = 0;
};

// The calls keep coming while a player presses keys: every key reaches the page, and the calls
// are answered meanwhile. How the intake gives way to drawing is tested on its own clock
// (PacedIntake); how long a key and a frame wait here depends on the machine, and is printed.
TEST_F(Bounds, AFloodOfCallsAtTheLimitsLeavesTheWindowDrawingAndAnsweringKeys) {
    start("flood");
    ASSERT_TRUE(host->waitForLine("flooding", 10s));
    std::chrono::steady_clock::duration slowestKey{};
    for (int i = 0; i < 8; ++i) {
        const size_t from = host->lineCount();
        const auto sent = std::chrono::steady_clock::now();
        host->sendKeys({"a"});
        ASSERT_FALSE(host->lineContaining("KEY a ", 30s, from).empty()) << "key " << i << " never reached the page";
        slowestKey = std::max(slowestKey, std::chrono::steady_clock::now() - sent);
        std::this_thread::sleep_for(300ms);  // a player's pace
    }
    host->sendKeys({"q"});
    json flood = pageResult(*host, "flood", 60s);
    const int answered = flood["answered"].get<int>(), frames = flood["frames"].get<int>();
    EXPECT_GE(answered, 8) << flood;
    EXPECT_EQ(flood["refused"], 0) << flood;
    EXPECT_GT(frames, 0) << "the window drew nothing while the calls came";
    std::cout << "slowest key " << std::chrono::duration_cast<std::chrono::milliseconds>(slowestKey).count()
              << " ms, longest wait for a frame " << flood["longestGap"] << " ms, " << answered << " calls, " << frames
              << " frames\n";
}

TEST_F(Bounds, CallsThatWaitHoldBoundedMemoryAndThosePastTheBoundFailAtOnce) {
    start("waiting");
    ASSERT_TRUE(host->waitForLine("Notification permission: asking the user", 30s));
    json waiting = resultWatchingMemory("waiting");
    const int refused = waiting["refused"].get<int>();
    EXPECT_GE(refused, 50) << waiting;
    EXPECT_NE(waiting["says"].get<std::string>().find("the calls waiting for replies hold"), std::string::npos)
        << waiting;
    EXPECT_LT(treeGrowth, kWaitingBoundKiB) << "KiB grown while the calls wait";
    // The calls that were taken wait for the user, and are answered once the user answers.
    host->sendKeys({"Return"});
    EXPECT_EQ(pageResult(*host, "answered", 30s)["ok"], waiting["total"].get<int>() - refused);
}

TEST_F(Bounds, CallsSentFasterThanTheHostTakesThemInAreHeldToTheSameTotalOnTheirWay) {
    start("burst");
    json burst = resultWatchingMemory("burst");
    EXPECT_EQ(burst["ok"].get<int>() + burst["refused"].get<int>(), burst["total"].get<int>()) << burst;
    EXPECT_GE(burst["ok"].get<int>(), 60) << burst;
    EXPECT_GE(burst["refused"].get<int>(), 100) << burst;
    EXPECT_NE(burst["says"].get<std::string>().find("on their way to the host"), std::string::npos) << burst;
    EXPECT_LT(hostGrowth, kOnTheWayBoundKiB) << "KiB the host grew by while the calls came in";
}

}  // namespace
