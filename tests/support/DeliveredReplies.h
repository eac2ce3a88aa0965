#pragma once

#include "foundation/MainThread.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Reads the reply scripts a WebScriptBridge hands to the page back into their replies:
// [token, status, hasPayload, payload, keepOpen].
struct DeliveredReplies {
    std::vector<nlohmann::json> replies;
    bool allOnMainThread = true;

    void take(const std::string& script) {
        allOnMainThread = allOnMainThread && mainthread::isMainThread();
        const std::string prefix = "__shellDeliver(";
        auto text =
            nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)).get<std::string>();
        for (auto& r : nlohmann::json::parse(text)) replies.push_back(r);
    }
};
