#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// One message from the page's bridge: "<token>:<json>", the JSON an object
// {"service": text, "action": text, "args": array}.
struct BridgeCall {
    std::string token;
    std::string service;
    std::string action;
    nlohmann::json args;
};

struct DecodedMessage {
    std::optional<BridgeCall> call;    // set when the message is well formed
    std::optional<std::string> token;  // set whenever a token could be read, so a failure can be answered
    std::string error;                 // why the message was refused
    bool tooLarge = false;
};

inline constexpr size_t kMaxBridgeMessageBytes = 32u * 1024u * 1024u;
// Deeper arrays and objects are refused: copying or freeing a value recurses once per level.
inline constexpr size_t kMaxBridgeMessageDepth = 128;

DecodedMessage decodeBridgeMessage(std::string_view message, size_t maxBytes = kMaxBridgeMessageBytes);

// The script that hands a batch of replies to the page: [[token, status, hasPayload, payload, keepOpen], ...].
std::string encodeReplyBatch(const nlohmann::json& batch);
