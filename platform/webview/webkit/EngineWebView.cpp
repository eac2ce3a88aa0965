#include "webview/webkit/EngineWebView.h"

#include "foundation/NSLog.h"
#include "uikit/gtk/GtkWidgetPeer.h"
#include "webview/AppScheme.h"
#include "webview/webkit/BridgeChannel.h"
#include "webview/webkit/SchemeHandler.h"

#include <webkit/webkit.h>

#include <functional>
#include <memory>

namespace {

constexpr const char* kBridgeWorld = "shell-bridge";
constexpr const char* kBridgeHandler = "shell";

// The engine takes one handler a scheme on each context; every view of the application shares
// the default context, so the first view registers it.
void registerAppSchemeOnce(WebKitWebContext* context, const std::filesystem::path& contentRoot) {
    static const char* const kRegistered = "app-scheme-registered";
    if (g_object_get_data(G_OBJECT(context), kRegistered)) return;
    g_object_set_data(G_OBJECT(context), kRegistered, GINT_TO_POINTER(1));
    registerAppScheme(context, contentRoot);
}

void logRefusedDownload(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    NSLog("Refused to download %@: the game saves no files", nslog::printable(uri ? uri : ""));
}

class EngineWebView : public WebView {
public:
    EngineWebView(const WebViewConfiguration& configuration, WebKitNetworkSession* session)
        : WebView(makePeer(configuration, session)) {
        view_ = WEBKIT_WEB_VIEW(static_cast<GtkWidget*>(peer()->nativeWidget()));
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
        refuseNativeDialogs(view_);
        bridge_ = std::make_unique<BridgeChannel>(
            webkit_web_view_get_user_content_manager(view_), kBridgeHandler, kBridgeWorld,
            [this](std::string_view message, std::unique_ptr<BridgeMessageReply> reply) {
                if (auto delegate = this->delegate())
                    delegate->webViewDidReceiveBridgeMessage(*this, message, std::move(reply));
            });
    }

    ~EngineWebView() override { g_signal_handlers_disconnect_by_data(view_, this); }

    void loadURL(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }

    void whenPageHasDrawn(std::function<void()> drawn) override {
        // A frame has been drawn once the second animation frame begins: the first one's
        // rendering went out in between.
        static const char kTwoFrames[] =
            "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));";
        webkit_web_view_call_async_javascript_function(
            view_, kTwoFrames, -1, nullptr, kBridgeWorld, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
                // A page that went away answers with an error; either way there is no more to wait for.
                g_autoptr(GError) error = nullptr;
                g_autoptr(JSCValue) value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
                (*done)();
            },
            new std::function<void()>(std::move(drawn)));
    }

    void evaluateInBridgeWorld(const std::string& script) override {
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), kBridgeWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    }

private:
    static std::unique_ptr<ViewPeer> makePeer(const WebViewConfiguration& configuration,
                                              WebKitNetworkSession* session) {
        g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
        const std::string pattern = appscheme::originPattern();
        const char* allow[] = {pattern.c_str(), nullptr};
        auto addScript = [&](const std::string& source, const char* world) {
            if (source.empty()) return;
            g_autoptr(WebKitUserScript) script =
                world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow,
                                                         nullptr)
                      : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
            webkit_user_content_manager_add_script(content, script);
        };
        addScript(configuration.bridgeWorldScript, kBridgeWorld);
        addScript(configuration.pageWorldScript, nullptr);

        g_autoptr(WebKitSettings) settings = webkit_settings_new();
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, configuration.logConsoleMessages);
        // Lets window.open reach the navigation policy, which refuses it and says so.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        // A page brought back from the cache would keep the bridge's count of the replies it had
        // seen, while the host counts a committed page's replies afresh: every page starts anew.
        webkit_settings_set_enable_page_cache(settings, FALSE);
        GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings",
                                                    settings, "network-session", session, nullptr));
        registerAppSchemeOnce(webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget)), configuration.contentRoot);
        return std::make_unique<GtkWidgetPeer>(widget);
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<EngineWebView*>(data);
        if (event == WEBKIT_LOAD_STARTED) self->failed_ = false;
        auto delegate = self->delegate();
        if (event == WEBKIT_LOAD_COMMITTED) {
            // Calls of the page that has gone must not run as the new page's.
            self->bridge_->dropWaiting();
            if (delegate) delegate->webViewDidCommitNavigation(*self);
        }
        if (event != WEBKIT_LOAD_FINISHED || self->failed_ || !delegate) return;  // FINISHED follows a failure too
        WebKitWebResource* main = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
        guint status = response ? webkit_uri_response_get_status_code(response) : 0;
        const char* uri = webkit_web_view_get_uri(view);
        if (status >= 400) {
            delegate->webViewDidFailLoad(*self, uri ? uri : "", "status " + std::to_string(status));
        } else {
            delegate->webViewDidFinishLoad(*self, uri ? uri : "");
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
        auto* self = static_cast<EngineWebView*>(data);
        self->failed_ = true;
        if (auto delegate = self->delegate())
            delegate->webViewDidFailLoad(*self, uri ? uri : "", error ? error->message : "");
        return FALSE;
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            // What the engine cannot show it would save to the user's files: a download.
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
            logRefusedDownload(webkit_response_policy_decision_get_request(response));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            NSLog("Refused to open a new window for %@: the game runs in one web view",
                  nslog::printable(uri ? uri : ""));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The engine asks for frames too, without saying which frame: so every frame stays in the
        // application's origin, and the top page cannot be swapped for an empty one either.
        if (uri && appscheme::isAppOrigin(uri)) return FALSE;
        NSLog("Refused navigation to %@: it leaves the application's origin", nslog::printable(uri ? uri : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    // The page gets no window of the toolkit's: the print dialog, the file and colour choosers
    // and the context menu (whose entries save files) could each reach the user's files, and
    // would stand over the game. The system's own screens are the only ones.
    static void refuseNativeDialogs(WebKitWebView* view) {
        g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*) -> gboolean {
                             NSLog("Refused the page's request to print: the game opens no print dialog");
                             return TRUE;
                         }),
                         nullptr);
        g_signal_connect(view, "run-file-chooser",
                         G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request) -> gboolean {
                             NSLog("Refused the page's request to choose a file: the game opens no file chooser");
                             webkit_file_chooser_request_cancel(request);
                             return TRUE;
                         }),
                         nullptr);
        g_signal_connect(view, "run-color-chooser",
                         G_CALLBACK(+[](WebKitWebView*, WebKitColorChooserRequest* request) -> gboolean {
                             NSLog("Refused the page's request to choose a colour: the game opens no colour chooser");
                             webkit_color_chooser_request_cancel(request);
                             return TRUE;
                         }),
                         nullptr);
        // A game uses the secondary button for itself; it is not logged, as a player may press it often.
        g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*) -> gboolean { return TRUE; }), nullptr);
    }

    WebKitWebView* view_ = nullptr;
    bool failed_ = false;
    std::unique_ptr<BridgeChannel> bridge_;
};

}  // namespace

WebView::Factory makeEngineWebViewFactory(EngineStorage storage) {
    std::shared_ptr<WebKitNetworkSession> session(
        webkit_network_session_new(storage.dataDirectory.c_str(), storage.cacheDirectory.c_str()), g_object_unref);
    // A link the page marks for download starts one without asking the policy first.
    g_signal_connect(session.get(), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download) {
                         logRefusedDownload(webkit_download_get_request(download));
                         webkit_download_cancel(download);
                     }),
                     nullptr);
    return [session](const WebViewConfiguration& configuration) -> std::shared_ptr<WebView> {
        return std::make_shared<EngineWebView>(configuration, session.get());
    };
}
