#include "shell/BridgeMessage.h"

#include <algorithm>

namespace {

bool isName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char ch : name) {
        if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_') return false;
    }
    return true;
}

// Reads "<document>:<token>:" off the front of the message.
std::optional<BridgeAddress> readAddress(std::string_view message, std::string_view& body) {
    const size_t first = message.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = message.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view document = message.substr(0, first);
    std::string_view token = message.substr(first + 1, second - first - 1);
    if (!isName(document) || !isName(token)) return std::nullopt;
    body = message.substr(second + 1);
    return BridgeAddress{std::string(document), std::string(token)};
}

// A node of nlohmann::json and what the allocator adds to it, rounded up: what each value costs
// beyond its text when decoded.
constexpr size_t kBytesPerValue = 80;

}  // namespace

JsonWeight measureJsonText(std::string_view json) {
    JsonWeight weight{0, 1};
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (char ch : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
            continue;
        }
        switch (ch) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                weight.depth = std::max(weight.depth, ++depth);
                ++weight.values;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            case ',':
            case ':':
                ++weight.values;
                break;
            default:
                break;
        }
    }
    return weight;
}

size_t heldBytesOf(size_t textBytes, const JsonWeight& weight) { return textBytes + weight.values * kBytesPerValue; }

BridgeEnvelope openBridgeMessage(std::string_view message, const BridgeLimits& limits) {
    BridgeEnvelope out;
    out.address = readAddress(message, out.body);
    auto refuse = [&](ResultStatus status, std::string why) {
        out.refusal = status;
        out.why = std::move(why);
        return out;
    };
    if (!out.address) return refuse(ResultStatus::MalformedMessage, "no reply address");
    if (out.body.size() > limits.maxBytes) {
        return refuse(ResultStatus::MessageTooLarge, "message of " + std::to_string(out.body.size()) +
                                                         " bytes is over the limit of " +
                                                         std::to_string(limits.maxBytes));
    }
    const JsonWeight weight = measureJsonText(out.body);
    if (weight.depth > limits.maxDepth) {
        return refuse(ResultStatus::MalformedMessage,
                      "arguments nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    }
    if (weight.values > limits.maxValues) {
        return refuse(ResultStatus::TooManyValues, "message of about " + std::to_string(weight.values) +
                                                       " values is over the limit of " +
                                                       std::to_string(limits.maxValues));
    }
    out.heldBytes = heldBytesOf(out.body.size(), weight);
    return out;
}

Result<BridgeCall> decodeBridgeCall(std::string_view body) {
    auto malformed = [](const char* why) { return makeError("Bridge", why); };
    nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded()) return malformed("not valid JSON");
    if (!root.is_object()) return malformed("not an object");
    auto service = root.find("service");
    auto action = root.find("action");
    auto args = root.find("args");
    if (service == root.end() || !service->is_string() || service->get_ref<const std::string&>().empty())
        return malformed("service is not a text");
    if (action == root.end() || !action->is_string() || action->get_ref<const std::string&>().empty())
        return malformed("action is not a text");
    if (args != root.end() && !args->is_array()) return malformed("args is not an array");
    return BridgeCall{service->get<std::string>(), action->get<std::string>(),
                      args == root.end() ? nlohmann::json::array() : std::move(*args)};
}

std::string encodeDelivery(const std::string& document, uint64_t sequence, const nlohmann::json& replies) {
    // Text that is not valid UTF-8 is replaced rather than thrown on: a plugin's payload must
    // never take the bridge down.
    return document + ":" + std::to_string(sequence) + ":" +
           replies.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string deliveryScript(const std::string& delivery) {
    return "__shellDeliver(" + nlohmann::json(delivery).dump() + ")";
}
