/*
 * Carries text posted by script to the receiver, each message with an object that can answer it.
 * The signal handler takes references to value and reply and gives them to the intake, which calls
 * handOn at once or from a later main-loop turn; only then is the value made into text.
 */
#include "webview/webkit/BridgeChannel.h"

#include "foundation/NSLog.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <utility>

namespace {

// GLib runs smaller numbers first, so the larger one yields: 130 here against 120 for redrawing.
static_assert(PacedIntake<int>::kTurnPriority > GDK_PRIORITY_REDRAW, "the bridge's turns give way to drawing");

class EngineMessageReply final : public BridgeMessageReply {
public:
    // Takes references of its own, as the signal lends its arguments only while it is being
    // emitted.
    EngineMessageReply(WebKitScriptMessageReply* reply, JSCValue* message)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
    ~EngineMessageReply() override {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    EngineMessageReply(const EngineMessageReply&) = delete;
    EngineMessageReply& operator=(const EngineMessageReply&) = delete;

    void answer(const std::string& text) override {
        if (std::exchange(answered_, true)) return;
        g_autoptr(JSCValue) value = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, value);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;  // the reply's value is made in the message's own context
    bool answered_ = false;
};

}  // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* content, const char* handler, const char* world,
                             Receiver receive)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      receive_(std::move(receive)),
      intake_([this](Posted posted) { handOn(std::move(posted)); }) {
    const std::string signal = std::string("script-message-with-reply-received::") + handler;
    // Connected before the handler is registered, so that no message can arrive unheard.
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler, world);
}

BridgeChannel::~BridgeChannel() {
    // The engine may keep the content manager alive longer than this object, and a later signal
    // would then reach a dangling pointer.
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
}

// The engine answers the replies let go with undefined.
void BridgeChannel::dropWaiting() { intake_.dropWaiting(); }

void BridgeChannel::handOn(Posted posted) {
    g_autofree char* text = jsc_value_to_string(posted.value.get());
    // The view points into text, which is freed on return: a receiver that needs the message later
    // must copy it.
    receive_(text ? std::string_view(text) : std::string_view(), std::move(posted.reply));
}

// Held past the signal, the reply is answered later from the main thread.
gboolean BridgeChannel::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* self = static_cast<BridgeChannel*>(data);
    if (!jsc_value_is_string(value)) {
        NSLog("Dropped a bridge message that is not text");
        return FALSE;
    }
    // The receiver may already run inside this call, before the signal returns.
    self->intake_.take(
        {{JSC_VALUE(g_object_ref(value)), g_object_unref}, std::make_unique<EngineMessageReply>(reply, value)});
    return TRUE;
}
