// Any text the page can post must decode to a call or a refusal, and the reply encoding must
// take whatever the call carried.
#include "shell/BridgeMessage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    DecodedMessage decoded = decodeBridgeMessage(text, 4096);
    if (decoded.call) {
        (void)encodeReplyBatch(nlohmann::json::array({{decoded.call->token, 1, true, decoded.call->args, false}}));
    } else if (decoded.error.empty()) {
        __builtin_trap();  // a refusal must say why
    }
    return 0;
}
