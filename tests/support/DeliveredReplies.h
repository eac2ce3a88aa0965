#pragma once

#include "foundation/MainThread.h"
#include "webview/WebView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Plays the bridge's world of one document for a WebScriptBridge: takes the deliveries that come
// either way (scripts handed to evaluate, answers to the engine's replies it made) and hands their
// replies on in the order of their sequence numbers, as that world does:
// [token, status, hasPayload, payload, keepOpen].
struct DeliveredReplies {
    std::string document = "doc";
    std::vector<nlohmann::json> replies;
    size_t byScript = 0;  // deliveries that came each way
    size_t byAnswer = 0;
    size_t letGo = 0;  // engine replies let go unanswered
    bool allOnMainThread = true;

    void take(const std::string& script) {
        ++byScript;
        const std::string prefix = "__shellDeliver(";
        receive(
            nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)).get<std::string>());
    }

    // An engine reply to a message of this document; held by the bridge, it answers here.
    std::unique_ptr<BridgeMessageReply> reply() { return std::make_unique<Reply>(*this); }

private:
    struct Reply : BridgeMessageReply {
        explicit Reply(DeliveredReplies& owner) : to(owner) {}
        ~Reply() override {
            to.allOnMainThread = to.allOnMainThread && mainthread::isMainThread();
            if (!answered) ++to.letGo;
        }
        void answer(const std::string& text) override {
            answered = true;
            ++to.byAnswer;
            to.receive(text);
        }
        DeliveredReplies& to;
        bool answered = false;
    };

    void receive(const std::string& delivery) {
        allOnMainThread = allOnMainThread && mainthread::isMainThread();
        const size_t a = delivery.find(':'), b = delivery.find(':', a + 1);
        if (delivery.substr(0, a) != document) return;
        early[std::stoull(delivery.substr(a + 1, b - a - 1))] = delivery.substr(b + 1);
        for (auto it = early.find(next); it != early.end(); it = early.find(++next)) {
            for (auto& r : nlohmann::json::parse(it->second)) replies.push_back(r);
            early.erase(it);
        }
    }

    std::map<uint64_t, std::string> early;
    uint64_t next = 0;
};
