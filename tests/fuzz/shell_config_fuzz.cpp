// Any shell.json either reads as a configuration or is refused with a message naming the file.
#include "shell/ShellConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto config = ShellConfig::parse(text, "shell.json", [](const std::string& c) { return c == "Known"; });
    if (config) {
        if (config->identifier.empty() || config->identifier.find('/') != std::string::npos) __builtin_trap();
        (void)launchCoverFadeFor(config->preferences);
    } else if (config.message().rfind("shell.json", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
