/*
 * Tests the way back from plugins to the page: sendResult may be called on any thread, and the
 * bridge delivers on the main thread in the order each thread sent. A reply id is made from a
 * document and a token, and the engine's own reply may be held under it. A call's final result
 * uses that held reply if there is one, and other results go out as scripts. Nothing arrives until
 * the main loop runs, so the tests pump or drain it before they look.
 */
#include "DeliveredReplies.h"
#include "MainLoop.h"
#include "foundation/MainThread.h"
#include "shell/WebScriptBridge.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace {

class ScriptBridgeReplies : public ::testing::Test {
protected:
    std::string idFor(const std::string& token) const { return bridge->replyIdFor({delivered.document, token}); }
    // A call the page made, with the engine's reply to its message held.
    std::string heldCall(const std::string& token) {
        const std::string id = idFor(token);
        bridge->holdReply(id, delivered.reply());
        return id;
    }
    // Stops once at least count replies are there. Tests that must rule out extra ones drain the
    // loop afterwards and compare the exact number.
    bool waitFor(size_t count) {
        return pumpMainLoopUntil([&] { return delivered.replies.size() >= count; });
    }

    // Declared before the bridge so that it is destroyed after it, because the bridge's function
    // writes into it.
    DeliveredReplies delivered;
    std::shared_ptr<WebScriptBridge> bridge =
        std::make_shared<WebScriptBridge>([this](const std::string& s) { delivered.take(s); });
};

TEST_F(ScriptBridgeReplies, ArriveOnTheMainThreadExactlyOnceInEachThreadsOrder) {
    constexpr int kThreads = 8, kEach = 1000;
    // All ids are made here before any thread starts, so sendResult is the only bridge call that
    // runs concurrently. They lie thread by thread: call 5 of thread 2 is at 2 * 1000 + 5 = 2005.
    // Every third call has no held reply, so both ways back are in use.
    std::vector<std::string> ids;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            ids.push_back(i % 3 ? heldCall("t" + std::to_string(t) + "." + std::to_string(i))
                                : idFor("t" + std::to_string(t) + "." + std::to_string(i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                bridge->sendResult(PluginResult::ok(std::to_string(t) + ":" + std::to_string(i)), ids[t * kEach + i]);
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(waitFor(kThreads * kEach));
    // Gives a reply delivered twice the chance to show up before the count is compared.
    drainMainLoop();
    EXPECT_TRUE(delivered.allOnMainThread);
    EXPECT_GT(delivered.byAnswer, 0u);
    EXPECT_GT(delivered.byScript, 0u);
    ASSERT_EQ(delivered.replies.size(), static_cast<size_t>(kThreads * kEach));
    // The index expected next from each thread. Threads may interleave freely, so order is checked
    // within a thread and not between them.
    std::map<int, int> next;
    std::set<std::string> tokens;
    for (const auto& r : delivered.replies) {
        EXPECT_TRUE(tokens.insert(r[0].get<std::string>()).second) << "delivered twice: " << r[0];
        auto payload = r[3].get<std::string>();
        int t = std::stoi(payload.substr(0, payload.find(':')));
        int i = std::stoi(payload.substr(payload.find(':') + 1));
        EXPECT_EQ(i, next[t]++) << "thread " << t << " out of order";
    }
}

TEST_F(ScriptBridgeReplies, CarryStatusPayloadAndKeepOpenAsThePageReadsThem) {
    bridge->sendResult(PluginResult::ok(), idFor("a"));
    bridge->sendResult(PluginResult::error("Didomi error"), heldCall("b"));
    bridge->sendResult(PluginResult{ResultStatus::Ok, nlohmann::json("more"), true}, idFor("c"));
    ASSERT_TRUE(waitFor(3));
    // A result without a payload is sent as false and null, so the page can tell it from one whose
    // payload is present.
    EXPECT_EQ(delivered.replies[0], nlohmann::json::parse(R"(["a", 1, false, null, false])"));
    EXPECT_EQ(delivered.replies[1], nlohmann::json::parse(R"(["b", 9, true, "Didomi error", false])"));
    EXPECT_EQ(delivered.replies[2], nlohmann::json::parse(R"(["c", 1, true, "more", true])"));
}

TEST_F(ScriptBridgeReplies, OnlyACallsFirstFinalReplyGoesBackThroughTheEnginesReply) {
    const std::string id = heldCall("s");
    // This and the next result stay open, so they cannot use up the held reply, which can be
    // answered once. Both wait in the queue and leave in one script; "last" takes the held reply,
    // and the result after it needs a second script.
    bridge->sendResult({ResultStatus::Ok, 0, true}, id);
    bridge->sendResult({ResultStatus::Ok, 1, true}, id);
    bridge->sendResult({ResultStatus::Ok, "last", false}, id);
    bridge->sendResult({ResultStatus::Ok, "after the last", false}, id);
    ASSERT_TRUE(waitFor(4));
    drainMainLoop();
    EXPECT_EQ(delivered.byAnswer, 1u);
    EXPECT_EQ(delivered.byScript, 2u) << "one script before the answer, one after";
    std::vector<nlohmann::json> payloads;
    for (const auto& r : delivered.replies) payloads.push_back(r[3]);
    EXPECT_EQ(payloads, (std::vector<nlohmann::json>{0, 1, "last", "after the last"}));
}

// One thread's replies to calls with and without a held engine reply, kept open or final, in a
// random mix: whichever way each goes, the page is handed them in the order the thread sent them.
TEST_F(ScriptBridgeReplies, KeepEachThreadsOrderAcrossBothWaysBack) {
    constexpr int kThreads = 4, kEach = 500;
    // A fixed seed gives the same mix of calls on every run; only the timing of the threads
    // varies.
    std::mt19937 random(1218);
    std::vector<std::vector<std::pair<std::string, PluginResult>>> plans(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const std::string token = "t" + std::to_string(t) + "." + std::to_string(i);
            const bool held = random() % 2, keepOpen = random() % 3 == 0;
            const std::string id = held ? heldCall(token) : idFor(token);
            if (keepOpen)
                plans[t].push_back({id, {ResultStatus::Ok, std::to_string(t) + ":" + std::to_string(i), true}});
            // Has the same id and payload as the open result that may precede it, so the keepOpen
            // flag is what reveals the two being swapped.
            plans[t].push_back({id, {ResultStatus::Ok, std::to_string(t) + ":" + std::to_string(i), false}});
        }
    }
    size_t total = 0;
    for (const auto& plan : plans) total += plan.size();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Seeded by thread number, so the threads pause at different points, about once in 16
            // sends.
            std::mt19937 pauses(t);
            for (auto& [id, result] : plans[t]) {
                bridge->sendResult(result, id);
                if (pauses() % 16 == 0) std::this_thread::yield();
            }
        });
    }
    // Turns of the main loop run while the threads send, so deliveries split every which way.
    ASSERT_TRUE(waitFor(total));
    // Joined only after the wait, since joining first would block the main thread and everything
    // would arrive in one go at the end.
    for (auto& th : threads) th.join();
    drainMainLoop();
    ASSERT_EQ(delivered.replies.size(), total);
    EXPECT_GT(delivered.byAnswer, 0u);
    EXPECT_GT(delivered.byScript, 0u);
    std::map<int, size_t> position;
    for (const auto& r : delivered.replies) {
        auto payload = r[3].get<std::string>();
        const int t = std::stoi(payload.substr(0, payload.find(':')));
        // Takes the next result this thread planned, so a lost, repeated or swapped reply shows up
        // as a mismatch.
        const auto& [id, result] = plans[t][position[t]++];
        EXPECT_EQ(result.payload, r[3]);
        EXPECT_EQ(result.keepOpen, r[4].get<bool>()) << payload;
    }
}

TEST_F(ScriptBridgeReplies, AHeldReplyIsLetGoWhenItsCommandEndsUnansweredAndLaterRepliesGoByScript) {
    const std::string id = heldCall("quiet");
    // Ends the call without an answer. The engine's reply is released, but the id stays valid for
    // a plugin that answers later.
    bridge->callDidEnd(id);
    drainMainLoop();
    EXPECT_EQ(delivered.letGo, 1u);
    bridge->sendResult(PluginResult::ok("later"), id);
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(delivered.byScript, 1u);
    EXPECT_EQ(delivered.replies[0][3], "later");

    // Answered first, the end lets go of nothing more.
    const std::string answered = heldCall("answered");
    bridge->sendResult(PluginResult::ok(), answered);
    // The result above is still queued when the call ends. It must keep its claim on the held
    // reply, or the answer would go by script and letGo would rise to 2.
    bridge->callDidEnd(answered);
    ASSERT_TRUE(waitFor(2));
    drainMainLoop();
    EXPECT_EQ(delivered.byAnswer, 1u);
    EXPECT_EQ(delivered.letGo, 1u);
}

TEST_F(ScriptBridgeReplies, AReplyForAPageThatHasGoneIsDroppedAndItsHeldRepliesLetGo) {
    const std::string oldPage = heldCall("1");
    const std::string oldUnheld = idFor("2");
    bridge->pageDidChange();
    // No drain is needed here: on the main thread the page change lets go of held replies at once.
    EXPECT_EQ(delivered.letGo, 1u);
    // The id differs although the token is the same, which keeps a late answer to the old page
    // from reaching the new page's call.
    const std::string newPage = idFor("1");  // the new page reuses the token
    EXPECT_NE(oldPage, newPage);
    bridge->sendResult(PluginResult::ok("stale"), oldPage);
    bridge->sendResult(PluginResult::ok("stale"), oldUnheld);
    bridge->sendResult(PluginResult::ok("fresh"), newPage);
    ASSERT_TRUE(waitFor(1));
    drainMainLoop();
    ASSERT_EQ(delivered.replies.size(), 1u);
    EXPECT_EQ(delivered.replies[0][3], "fresh");
}

TEST_F(ScriptBridgeReplies, SendingReturnsAtOnceEvenOnTheMainThread) {
    // Even on the main thread the result is only queued, so a plugin is not re-entered by page
    // code while it is still sending.
    bridge->sendResult(PluginResult::ok(), heldCall("a"));
    EXPECT_TRUE(delivered.replies.empty()) << "delivered inside sendResult";
    ASSERT_TRUE(waitFor(1));
}

TEST_F(ScriptBridgeReplies, HeldRepliesOfABridgeFreedOffTheMainThreadAreLetGoOnIt) {
    heldCall("a");
    // Moving the bridge into the thread makes its last reference end there. The held reply must
    // then wait for the main loop, which is why letGo is still 0 after the join.
    std::thread([b = std::move(bridge)]() mutable { b.reset(); }).join();
    EXPECT_EQ(delivered.letGo, 0u);
    drainMainLoop();
    EXPECT_EQ(delivered.letGo, 1u);
    EXPECT_TRUE(delivered.allOnMainThread);
}

}  // namespace
