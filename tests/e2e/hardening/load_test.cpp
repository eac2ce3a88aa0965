// Many calls through the real bridge to both plugins at once.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Load, AHundredThousandCallsToBothPluginsAreEachAnsweredOnceWithMemoryFlat) {
    // 100,000 calls with 1,000 in flight take seconds here. Between the first and the last of
    // the five memory readings 80,000 calls are answered: a leak of 2 KiB a call (a reply, a
    // callback or a command kept) would add 160 MiB, past what the engine's own caches are
    // allowed below. The whole run must end well within the test's time limit.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    // The sample game's resources give the consent plugin the configuration it needs to start.
    HostHarness host(
        {.sampleResources = true, .pages = "hardening", .shellConfig = HostHarness::defaultConfig("load.html")});
    host.start();
    std::vector<long> rss;
    for (int done = 20000; done <= 100000; done += 20000) {
        ASSERT_TRUE(host.waitForLine("PROGRESS " + std::to_string(done), left()))
            << "stalled before " << done << (host.waitForExit(0ms) ? " (the host has ended)" : "");
        rss.push_back(host.processTreeRssKiB());
    }
    auto result = pageResult(host, "load", left());
    EXPECT_EQ(result["total"], 100000);
    EXPECT_EQ(result["once"], 100000);
    EXPECT_EQ(result["wrong"], 0);
    // Flat: what the first fifth of the run settled at holds to the end, allowing for the
    // engine's own caches and collector.
    ASSERT_EQ(rss.size(), 5u);
    EXPECT_LE(rss.back(), rss.front() + rss.front() / 4 + 32 * 1024)
        << "RSS (KiB) " << rss.front() << " -> " << rss.back();
}
