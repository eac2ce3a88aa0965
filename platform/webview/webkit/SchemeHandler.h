#pragma once

#include <webkit/webkit.h>

#include <filesystem>

// Serves the application's origin (app://game/...) on the context from the files under
// contentRoot, and nothing outside it. Once per context: the engine takes one handler a scheme.
void registerAppScheme(WebKitWebContext* context, const std::filesystem::path& contentRoot);
