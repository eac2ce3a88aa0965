/*
 * Tests a byte budget shared between threads: take hands out a lease or null, and destroying the
 * lease returns its bytes. One test has eight threads compete for 1000 bytes, the other tries
 * sizes at and beyond the limit.
 */
#include "shell/ArgumentBudget.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ArgumentBudget, HoldsNoMoreThanItsLimitHoweverManyThreadsTakeAndGiveBack) {
    ArgumentBudget budget(1000);
    std::atomic<size_t> refused{0}, worst{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<ArgumentBudget::Lease>> held;
            for (int i = 0; i < 20000; ++i) {
                // Sizes run from 1 to 90: with t = 0, i = 1 asks for 8 and i = 13 for 2.
                if (auto lease = budget.take(static_cast<size_t>(1 + (i * 7 + t) % 90))) {
                    held.push_back(std::move(lease));
                } else {
                    ++refused;
                }
                // Raises the shared maximum without a lock. A failed exchange reloads seen, so the
                // loop ends once worst is at least now.
                size_t now = budget.held(), seen = worst.load();
                while (now > seen && !worst.compare_exchange_weak(seen, now)) {
                }
                // Thirty leases of 45 bytes on average pass the limit even with one thread alone,
                // however the threads happen to be scheduled.
                if (held.size() > 30) held.erase(held.begin());
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_LE(worst.load(), 1000u);
    EXPECT_GT(refused.load(), 0u) << "the threads together wanted more than the limit";
    EXPECT_EQ(budget.held(), 0u) << "every lease gave its bytes back";
}

TEST(ArgumentBudget, RefusesWhatWouldPassTheLimitEvenAloneAndOutlivesNone) {
    auto budget = std::make_unique<ArgumentBudget>(100);
    EXPECT_EQ(budget->take(101), nullptr);
    auto all = budget->take(100);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(budget->take(1), nullptr);
    // With 100 held, adding SIZE_MAX wraps round to 99, which a plain sum check would accept.
    EXPECT_EQ(budget->take(SIZE_MAX), nullptr);
    budget.reset();  // a command may outlive the host that took its lease
    all.reset();
}

}  // namespace
