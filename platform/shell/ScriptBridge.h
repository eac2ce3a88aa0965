#pragma once

#include "shell/PluginResult.h"

#include <string>

// A plugin's channel to the page.
class ScriptBridge {
public:
    virtual ~ScriptBridge() = default;
    // Callable from any thread; returns at once. The reply reaches the page's callback on the
    // main thread, in the order in which each thread sent.
    virtual void sendResult(PluginResult result, const std::string& replyId) = 0;
};
