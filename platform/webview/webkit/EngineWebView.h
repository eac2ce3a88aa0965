#pragma once

#include "webview/WebView.h"

#include <filesystem>

// Where the engine keeps one application's web data (local storage, IndexedDB, cookies) and its
// caches, apart from every other program's.
struct EngineStorage {
    std::filesystem::path dataDirectory;
    std::filesystem::path cacheDirectory;
};

// Makes the engine's web views of the application, all on one network session over its
// storage. Needs an initialised display.
WebView::Factory makeEngineWebViewFactory(EngineStorage storage);
