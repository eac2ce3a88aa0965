#pragma once

#include "webview/PacedIntake.h"
#include "webview/WebView.h"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The bridge's message handler on the engine: the engine's reply channel, registered in the
// bridge's isolated world, so that each posted message comes with the way back to the script that
// posted it. Messages are handed on in the order they were posted, paced (PacedIntake) so that a
// call answered at once costs one trip there and one back, and a flood of calls cannot keep the
// window from drawing or answering input, however fast the page posts.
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
    // The engine's value stays as it came until its turn: turning it into text costs the main
    // thread about as much as decoding it.
    struct Posted {
        std::unique_ptr<JSCValue, decltype(&g_object_unref)> value;
        std::unique_ptr<BridgeMessageReply> reply;
    };
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handOn(Posted posted);

    WebKitUserContentManager* content_;
    Receiver receive_;
    PacedIntake<Posted> intake_;
};
