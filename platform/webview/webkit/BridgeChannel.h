#pragma once

#include "webview/WebView.h"

#include <webkit/webkit.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The bridge's message handler on the engine: the engine's reply channel, registered in the
// bridge's isolated world, so that each posted message comes with the way back to the script that
// posted it. Messages are handed on in the order they were posted: at once while they take little
// of the main thread, so that a call answered at once costs one trip there and one back; past a
// few milliseconds a frame, from the main loop just below drawing, a few milliseconds' worth a
// turn, so that a flood of calls cannot keep the window from drawing or answering input, however
// fast the page posts.
class BridgeChannel {
public:
    using Receiver = std::function<void(std::string_view message, std::unique_ptr<BridgeMessageReply> reply)>;

    BridgeChannel(WebKitUserContentManager* content, const char* handler, const char* world, Receiver receive);
    ~BridgeChannel();
    BridgeChannel(const BridgeChannel&) = delete;
    BridgeChannel& operator=(const BridgeChannel&) = delete;

    // A new document has replaced the one that posted what is still waiting its turn: none of it
    // is handed on, and the engine answers it with nothing.
    void dropWaiting();

private:
    struct Posted;
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer self);
    static gboolean turn(gpointer self);
    void handOn(JSCValue* value, std::unique_ptr<BridgeMessageReply> reply);

    WebKitUserContentManager* content_;
    Receiver receive_;
    std::deque<Posted> posted_;
    gint64 frameStart_ = 0;  // of the frame's worth of time in which spentAtOnce_ was spent
    gint64 spentAtOnce_ = 0;
    guint turnSource_ = 0;
};
