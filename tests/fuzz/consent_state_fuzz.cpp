// Whatever is in the stored consent choice or the bundle's consent.json, reading it gives a
// choice (or a configuration) or a clean refusal, and a choice read back survives a rewrite.
#include "consent/ConsentChoiceStore.h"
#include "consent/ConsentConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto choice = ConsentChoiceStore::decode(text)) {
        if (ConsentChoiceStore::decode(ConsentChoiceStore::encode(*choice)) != choice) __builtin_trap();
    }
    auto config = ConsentConfig::parse(text, "consent.json");
    if (!config && config.message().rfind("consent.json: ", 0) != 0) __builtin_trap();
    return 0;
}
