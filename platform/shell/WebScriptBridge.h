#pragma once

#include "shell/BridgeMessage.h"
#include "shell/ScriptBridge.h"
#include "webview/WebView.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Carries replies to the page. Replies are queued from any thread and handed over on the main
// thread, once per turn of the main loop, in the order in which each thread sent them. A call's
// first last reply goes back through the engine's answer to the message the call came with, one
// trip; every other reply goes in a batch the bridge's world is given to run. A reply id names
// the page it belongs to, so replies for a page that has since reloaded or navigated are dropped
// instead of reaching the new one.
class WebScriptBridge : public ScriptBridge, public std::enable_shared_from_this<WebScriptBridge> {
public:
    // evaluate runs a script in the bridge's world of the current page, on the main thread.
    explicit WebScriptBridge(std::function<void(const std::string& script)> evaluate);
    ~WebScriptBridge() override;

    void sendResult(PluginResult result, const std::string& replyId) override;

    // The reply id for a call the current page made.
    std::string replyIdFor(const BridgeAddress& address) const;
    // Main thread: the way back to the message the call came with, kept until the call's first
    // last reply, its command's end, or the page's.
    void holdReply(const std::string& replyId, std::unique_ptr<BridgeMessageReply> reply);
    // Any thread: the call's command has been freed. Its way back, if still held, is let go in
    // turn with the replies this thread sent before; any later reply goes in a batch.
    void callDidEnd(const std::string& replyId);
    // Main thread: runs work, and hands over what was sent meanwhile as it ends rather than at the
    // next turn: a call answered while its message is handled is answered within the engine's
    // message, one trip there and one back.
    void deliverAfter(const std::function<void()>& work);
    // Main thread: a new page has committed; replies addressed to earlier pages are stale from
    // now on, and the ways back to them are let go.
    void pageDidChange();

private:
    struct Pending {
        std::string replyId;
        std::optional<PluginResult> result;  // absent: the call's command has ended
    };
    void enqueue(Pending pending);
    void deliverPending();
    std::string nextDelivery(const std::string& document, const nlohmann::json& replies);

    std::function<void(const std::string&)> evaluate_;
    std::atomic<uint64_t> generation_{1};
    std::mutex mutex_;
    std::vector<Pending> pending_;
    bool scheduled_ = false;
    // Main thread only.
    int delivering_ = 0;  // deliverAfter's work is running: the main thread's replies wait for its end
    std::unordered_map<std::string, std::unique_ptr<BridgeMessageReply>> held_;
    std::map<std::string, uint64_t> nextSequence_;  // by document
};
