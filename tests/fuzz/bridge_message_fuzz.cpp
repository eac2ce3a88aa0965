// Any text the page can post must open and decode to a call or a refusal, and the reply encoding
// must take whatever the call carried.
#include "shell/BridgeMessage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    BridgeEnvelope envelope = openBridgeMessage(text, {4096, 1024, 128});
    if (envelope.refusal) {
        if (envelope.why.empty()) __builtin_trap();  // a refusal must say why
        return 0;
    }
    auto call = decodeBridgeCall(envelope.body);
    if (call) {
        (void)deliveryScript(
            encodeDelivery(envelope.address->document, 0,
                           nlohmann::json::array({{envelope.address->token, 1, true, call->args, false}})));
    } else if (call.message().empty()) {
        __builtin_trap();
    }
    return 0;
}
