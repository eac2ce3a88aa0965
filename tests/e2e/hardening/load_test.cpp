// Many calls through the real bridge to both plugins at once.
#include "HostHarness.h"
#include "PageResults.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Load, AHundredThousandCallsToBothPluginsAreEachAnsweredOnceWithMemoryFlat) {
    HostHarness host(
        {.sampleResources = true, .pages = "hardening", .shellConfig = HostHarness::defaultConfig("load.html")});
    host.start();
    std::vector<long> rss;
    for (int done = 20000; done <= 100000; done += 20000) {
        ASSERT_TRUE(host.waitForLine("PROGRESS " + std::to_string(done), 300s)) << "stalled before " << done;
        rss.push_back(host.processTreeRssKiB());
    }
    auto result = pageResult(host, "load", 60s);
    EXPECT_EQ(result["total"], 100000);
    EXPECT_EQ(result["once"], 100000);
    EXPECT_EQ(result["wrong"], 0);
    // Flat: what the first fifth of the run settled at holds to the end, allowing for the
    // engine's own caches and collector.
    ASSERT_EQ(rss.size(), 5u);
    EXPECT_LE(rss.back(), rss.front() + rss.front() / 4 + 32 * 1024)
        << "RSS (KiB) " << rss.front() << " -> " << rss.back();
}
