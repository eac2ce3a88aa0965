#pragma once

#include "shell/ScriptBridge.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Carries replies to the page. Replies are queued from any thread and handed to the page in
// one batch per turn of the main loop. A reply id names the page it belongs to, so replies
// for a page that has since reloaded or navigated are dropped instead of reaching the new one.
class WebScriptBridge : public ScriptBridge, public std::enable_shared_from_this<WebScriptBridge> {
public:
    // evaluate runs a script in the bridge's world of the current page, on the main thread.
    explicit WebScriptBridge(std::function<void(const std::string& script)> evaluate);

    void sendResult(PluginResult result, const std::string& replyId) override;

    // The reply id for a call the current page made with its own token.
    std::string replyIdFor(const std::string& pageToken) const;
    // A new page has committed; replies addressed to earlier pages are stale from now on.
    void pageDidChange();

private:
    struct Pending {
        PluginResult result;
        std::string replyId;
    };
    void deliverPending();

    std::function<void(const std::string&)> evaluate_;
    std::atomic<uint64_t> generation_{1};
    std::mutex mutex_;
    std::vector<Pending> pending_;
    bool scheduled_ = false;
};
