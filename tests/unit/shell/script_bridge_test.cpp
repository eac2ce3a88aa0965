#include "DeliveredReplies.h"
#include "MainLoop.h"
#include "foundation/MainThread.h"
#include "shell/WebScriptBridge.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace {

TEST(ScriptBridgeReplies, ArriveOnTheMainThreadExactlyOnceInEachThreadsOrder) {
    DeliveredReplies delivered;
    auto bridge = std::make_shared<WebScriptBridge>([&](const std::string& s) { delivered.take(s); });
    constexpr int kThreads = 8, kEach = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                bridge->sendResult(PluginResult::ok(std::to_string(t) + ":" + std::to_string(i)),
                                   bridge->replyIdFor("t" + std::to_string(t) + "." + std::to_string(i)));
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(pumpMainLoopUntil([&] { return delivered.replies.size() >= kThreads * kEach; }));
    drainMainLoop();
    EXPECT_TRUE(delivered.allOnMainThread);
    ASSERT_EQ(delivered.replies.size(), static_cast<size_t>(kThreads * kEach));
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

TEST(ScriptBridgeReplies, CarryStatusPayloadAndKeepOpenAsThePageReadsThem) {
    DeliveredReplies delivered;
    auto bridge = std::make_shared<WebScriptBridge>([&](const std::string& s) { delivered.take(s); });
    bridge->sendResult(PluginResult::ok(), bridge->replyIdFor("a"));
    bridge->sendResult(PluginResult::error("Didomi error"), bridge->replyIdFor("b"));
    bridge->sendResult(PluginResult{ResultStatus::Ok, nlohmann::json("more"), true}, bridge->replyIdFor("c"));
    ASSERT_TRUE(pumpMainLoopUntil([&] { return delivered.replies.size() == 3; }));
    EXPECT_EQ(delivered.replies[0], nlohmann::json::parse(R"(["a", 1, false, null, false])"));
    EXPECT_EQ(delivered.replies[1], nlohmann::json::parse(R"(["b", 9, true, "Didomi error", false])"));
    EXPECT_EQ(delivered.replies[2], nlohmann::json::parse(R"(["c", 1, true, "more", true])"));
}

TEST(ScriptBridgeReplies, AReplyForAPageThatHasGoneIsDropped) {
    DeliveredReplies delivered;
    auto bridge = std::make_shared<WebScriptBridge>([&](const std::string& s) { delivered.take(s); });
    const std::string oldPage = bridge->replyIdFor("1");
    bridge->pageDidChange();
    const std::string newPage = bridge->replyIdFor("1");  // the new page reuses the token
    EXPECT_NE(oldPage, newPage);
    bridge->sendResult(PluginResult::ok("stale"), oldPage);
    bridge->sendResult(PluginResult::ok("fresh"), newPage);
    ASSERT_TRUE(pumpMainLoopUntil([&] { return !delivered.replies.empty(); }));
    drainMainLoop();
    ASSERT_EQ(delivered.replies.size(), 1u);
    EXPECT_EQ(delivered.replies[0][3], "fresh");
}

TEST(ScriptBridgeReplies, SendingReturnsAtOnceEvenOnTheMainThread) {
    DeliveredReplies delivered;
    auto bridge = std::make_shared<WebScriptBridge>([&](const std::string& s) { delivered.take(s); });
    bridge->sendResult(PluginResult::ok(), bridge->replyIdFor("a"));
    EXPECT_TRUE(delivered.replies.empty()) << "delivered inside sendResult";
    ASSERT_TRUE(pumpMainLoopUntil([&] { return delivered.replies.size() == 1; }));
}

}  // namespace
