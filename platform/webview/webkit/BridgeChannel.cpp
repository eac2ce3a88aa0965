#include "webview/webkit/BridgeChannel.h"

#include "foundation/NSLog.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <utility>

namespace {

// After the frame clock's drawing, and before the toolkit's idle work.
constexpr int kTurnPriority = GDK_PRIORITY_REDRAW + 10;
constexpr gint64 kTurnMicroseconds = 4000;
constexpr gint64 kFrameMicroseconds = 16667;

class EngineMessageReply final : public BridgeMessageReply {
public:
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

// The engine's value stays as it came until its turn: turning it into text costs the main
// thread about as much as decoding it.
struct BridgeChannel::Posted {
    std::unique_ptr<JSCValue, decltype(&g_object_unref)> value;
    std::unique_ptr<BridgeMessageReply> reply;
};

BridgeChannel::BridgeChannel(WebKitUserContentManager* content, const char* handler, const char* world,
                             Receiver receive)
    : content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))), receive_(std::move(receive)) {
    const std::string signal = std::string("script-message-with-reply-received::") + handler;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler, world);
}

BridgeChannel::~BridgeChannel() {
    g_signal_handlers_disconnect_by_data(content_, this);
    dropWaiting();
    g_object_unref(content_);
}

void BridgeChannel::dropWaiting() {
    if (turnSource_) g_source_remove(std::exchange(turnSource_, 0));
    posted_.clear();  // the engine answers the replies let go with undefined
}

void BridgeChannel::handOn(JSCValue* value, std::unique_ptr<BridgeMessageReply> reply) {
    g_autofree char* text = jsc_value_to_string(value);
    receive_(text ? std::string_view(text) : std::string_view(), std::move(reply));
}

// Held past the signal, the reply is answered later from the main thread.
gboolean BridgeChannel::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* self = static_cast<BridgeChannel*>(data);
    if (!jsc_value_is_string(value)) {
        NSLog("Dropped a bridge message that is not text");
        return FALSE;
    }
    auto way = std::make_unique<EngineMessageReply>(reply, value);
    const gint64 start = g_get_monotonic_time();
    if (start - self->frameStart_ > kFrameMicroseconds) {
        self->frameStart_ = start;
        self->spentAtOnce_ = 0;
    }
    if (self->posted_.empty() && self->spentAtOnce_ < kTurnMicroseconds) {
        self->handOn(value, std::move(way));
        self->spentAtOnce_ += g_get_monotonic_time() - start;
        return TRUE;
    }
    self->posted_.push_back({{JSC_VALUE(g_object_ref(value)), g_object_unref}, std::move(way)});
    if (!self->turnSource_) self->turnSource_ = g_idle_add_full(kTurnPriority, turn, self, nullptr);
    return TRUE;
}

gboolean BridgeChannel::turn(gpointer data) {
    auto* self = static_cast<BridgeChannel*>(data);
    const gint64 turnEnds = g_get_monotonic_time() + kTurnMicroseconds;
    while (!self->posted_.empty() && g_get_monotonic_time() < turnEnds) {
        Posted posted = std::move(self->posted_.front());
        self->posted_.pop_front();
        self->handOn(posted.value.get(), std::move(posted.reply));
    }
    if (!self->posted_.empty()) return G_SOURCE_CONTINUE;
    self->turnSource_ = 0;
    return G_SOURCE_REMOVE;
}
