#include "shell/BridgeMessage.h"

#include <algorithm>

namespace {
bool isToken(std::string_view token) {
    if (token.empty() || token.size() > 64) return false;
    for (unsigned char ch : token) {
        if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_') return false;
    }
    return true;
}
// The deepest nesting of arrays and objects in JSON text, not counting brackets inside strings.
size_t nestingDepth(std::string_view json) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

DecodedMessage decodeBridgeMessage(std::string_view message, size_t maxBytes) {
    DecodedMessage out;
    size_t colon = message.find(':');
    if (colon == std::string_view::npos || !isToken(message.substr(0, colon))) {
        out.error = "no reply token";
        return out;
    }
    out.token = std::string(message.substr(0, colon));
    std::string_view body = message.substr(colon + 1);
    if (body.size() > maxBytes) {
        out.tooLarge = true;
        out.error =
            "message of " + std::to_string(body.size()) + " bytes is over the limit of " + std::to_string(maxBytes);
        return out;
    }
    if (nestingDepth(body) > kMaxBridgeMessageDepth) {
        out.error = "arguments nested deeper than " + std::to_string(kMaxBridgeMessageDepth) + " levels";
        return out;
    }
    nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded()) {
        out.error = "not valid JSON";
        return out;
    }
    if (!root.is_object()) {
        out.error = "not an object";
        return out;
    }
    auto service = root.find("service");
    auto action = root.find("action");
    auto args = root.find("args");
    if (service == root.end() || !service->is_string() || service->get_ref<const std::string&>().empty()) {
        out.error = "service is not a text";
        return out;
    }
    if (action == root.end() || !action->is_string() || action->get_ref<const std::string&>().empty()) {
        out.error = "action is not a text";
        return out;
    }
    if (args != root.end() && !args->is_array()) {
        out.error = "args is not an array";
        return out;
    }
    BridgeCall call;
    call.token = *out.token;
    call.service = service->get<std::string>();
    call.action = action->get<std::string>();
    call.args = args == root.end() ? nlohmann::json::array() : std::move(*args);
    out.call = std::move(call);
    return out;
}

std::string encodeReplyBatch(const nlohmann::json& batch) {
    // Text that is not valid UTF-8 is replaced rather than thrown on: a plugin's payload must
    // never take the bridge down.
    const std::string text = batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "__shellDeliver(" + nlohmann::json(text).dump() + ")";
}
