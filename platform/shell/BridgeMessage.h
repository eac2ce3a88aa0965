#pragma once

#include "foundation/Result.h"
#include "shell/PluginResult.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// One message from the bridge's world: "<document>:<token>:<json>". The document is the name the
// bridge's world drew for itself in the page it runs in, the token is the page's own name for the
// call, and the JSON is an object {"service": text, "action": text, "args": array}.

// Where the replies to one call go.
struct BridgeAddress {
    std::string document;
    std::string token;
};

struct BridgeCall {
    std::string service;
    std::string action;
    nlohmann::json args;
};

// What one message may weigh, checked on its text before anything is built from it. Building
// and freeing the arguments runs on the main thread at roughly a value per half microsecond here,
// and the engine hands over the text itself at about 12 ms a MiB: together these keep one
// message at the limits to a few tens of milliseconds of the window's time.
struct BridgeLimits {
    size_t maxBytes;   // of the JSON text in UTF-8, as the page's own check counts it
    size_t maxValues;  // values and keys, as counted by measureJsonText
    size_t maxDepth;   // of arrays and objects: copying or freeing a value recurses once a level
};
inline constexpr BridgeLimits kBridgeLimits{1024u * 1024u, 64u * 1024u, 128};

// What JSON text weighs, read from the text alone: its nesting, and about how many values and
// keys it holds (a count of brackets, commas and colons outside texts).
struct JsonWeight {
    size_t depth = 0;
    size_t values = 0;
};
JsonWeight measureJsonText(std::string_view json);

// About what decoded arguments take in memory: the text once, and a node for each value.
size_t heldBytesOf(size_t textBytes, const JsonWeight& weight);

// A message opened but not decoded: its address whenever one can be read, so that a refusal can
// be answered; its JSON text; and either what the decoded call will hold, or why it is refused.
struct BridgeEnvelope {
    std::optional<BridgeAddress> address;
    std::string_view body;  // inside the opened message
    size_t heldBytes = 0;
    std::optional<ResultStatus> refusal;
    std::string why;
};
BridgeEnvelope openBridgeMessage(std::string_view message, const BridgeLimits& limits = kBridgeLimits);

// Decodes the JSON text of an opened message; the error says why it is malformed.
Result<BridgeCall> decodeBridgeCall(std::string_view body);

// One delivery of replies to a document: "<document>:<sequence>:<replies>", the replies JSON
// [[token, status, hasPayload, payload, keepOpen], ...]. The sequence numbers each document's
// deliveries in the order they were sent, as the two ways they travel keep no order between them.
std::string encodeDelivery(const std::string& document, uint64_t sequence, const nlohmann::json& replies);
// The script that hands a delivery to the bridge's world.
std::string deliveryScript(const std::string& delivery);
