#include "AppScheme.h"
#include "GtkWidgetPeer.h"
#include "NSLog.h"
#include "WebView.h"

#include <jsc/jsc.h>
#include <webkit/webkit.h>
#include <system_error>

namespace {

constexpr const char* kBridgeWorld = "shell-bridge";
constexpr const char* kBridgeHandler = "shell";

// One content folder per process: the scheme is registered once on the engine's context.
std::filesystem::path& contentRoot() {
    static std::filesystem::path root;
    return root;
}

void finishWithStatus(WebKitURISchemeRequest* request, int status, const char* reason) {
    std::string body = "<!doctype html><title>" + std::to_string(status) + "</title><p>" + std::to_string(status) +
                       " " + reason + "</p>";
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, "text/html");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serveAppScheme(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The path does not carry the host; a page of another host is another origin, not ours.
    if (!appscheme::isAppOrigin(uri)) {
        NSLog("Refused to serve %@: not the application's origin", uri);
        finishWithStatus(request, 403, "Forbidden");
        return;
    }
    auto found = appscheme::resolve(contentRoot(), webkit_uri_scheme_request_get_path(request));
    if (found.status != 200) {
        NSLog("Refused to serve %@: %@ (%d)", uri, found.reason, found.status);
        finishWithStatus(request, found.status,
                         found.status == 404   ? "Not Found"
                         : found.status == 403 ? "Forbidden"
                                               : "Bad Request");
        return;
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(found.file, ec);
    GFile* file = g_file_new_for_path(found.file.c_str());
    GError* error = nullptr;
    GFileInputStream* stream = ec ? nullptr : g_file_read(file, nullptr, &error);
    g_object_unref(file);
    if (!stream) {
        NSLog("Cannot read %@: %@", found.file.string(), error ? error->message : ec.message().c_str());
        if (error) g_error_free(error);
        finishWithStatus(request, 404, "Not Found");
        return;
    }
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, found.mimeType.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void registerSchemeOnce(WebKitWebContext* context) {
    static bool registered = false;
    if (registered) return;
    registered = true;
    webkit_web_context_register_uri_scheme(context, appscheme::kScheme, serveAppScheme, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, appscheme::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, appscheme::kScheme);
}

class EngineWebView : public WebView {
public:
    explicit EngineWebView(const WebViewConfiguration& configuration) : WebView(makePeer(configuration)) {
        view_ = WEBKIT_WEB_VIEW(static_cast<GtkWidget*>(peer()->nativeWidget()));
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
        g_signal_connect(content, "script-message-received::shell", G_CALLBACK(onScriptMessage), this);
        webkit_user_content_manager_register_script_message_handler(content, kBridgeHandler, kBridgeWorld);
    }

    ~EngineWebView() override {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    }

    void loadURL(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }

    void evaluateInBridgeWorld(const std::string& script) override {
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), kBridgeWorld,
                                            nullptr, nullptr, nullptr, nullptr);
    }

private:
    static std::unique_ptr<ViewPeer> makePeer(const WebViewConfiguration& configuration) {
        contentRoot() = configuration.contentRoot;
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const char* allow[] = {"app://game/*", nullptr};
        auto addScript = [&](const std::string& source, const char* world) {
            if (source.empty()) return;
            WebKitUserScript* script =
                world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow,
                                                         nullptr)
                      : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        };
        addScript(configuration.bridgeWorldScript, kBridgeWorld);
        addScript(configuration.pageWorldScript, nullptr);

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, configuration.logConsoleMessages);
        // Lets window.open reach the navigation policy, which refuses it and says so.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        GtkWidget* widget = GTK_WIDGET(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_unref(content);
        registerSchemeOnce(webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget)));
        return std::make_unique<GtkWidgetPeer>(widget);
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<EngineWebView*>(data);
        if (event == WEBKIT_LOAD_STARTED) self->failed_ = false;
        if (event == WEBKIT_LOAD_COMMITTED && self->delegate()) self->delegate()->webViewDidCommitNavigation(*self);
        if (event != WEBKIT_LOAD_FINISHED || self->failed_) return;  // FINISHED follows a failure too
        WebKitWebResource* main = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
        guint status = response ? webkit_uri_response_get_status_code(response) : 0;
        if (!self->delegate()) return;
        const char* uri = webkit_web_view_get_uri(view);
        if (status >= 400) {
            self->delegate()->webViewDidFailLoad(*self, uri ? uri : "", "status " + std::to_string(status));
        } else {
            self->delegate()->webViewDidFinishLoad(*self, uri ? uri : "");
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
        auto* self = static_cast<EngineWebView*>(data);
        self->failed_ = true;
        if (self->delegate()) self->delegate()->webViewDidFailLoad(*self, uri ? uri : "", error ? error->message : "");
        return FALSE;
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            NSLog("Refused to open a new window for %@: the game runs in one web view", uri ? uri : "");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // The engine asks for frames too, without saying which frame: so every frame stays in the
        // application's origin, and the top page cannot be swapped for an empty one either.
        if (uri && appscheme::isAppOrigin(uri)) return FALSE;
        NSLog("Refused navigation to %@: it leaves the application's origin", uri ? uri : "");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        auto* self = static_cast<EngineWebView*>(data);
        if (!self->delegate()) return;
        if (!jsc_value_is_string(value)) {
            NSLog("Dropped a bridge message that is not text");
            return;
        }
        char* text = jsc_value_to_string(value);
        self->delegate()->webViewDidReceiveBridgeMessage(*self, text ? std::string(text) : std::string());
        g_free(text);
    }

    WebKitWebView* view_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::shared_ptr<WebView> makeEngineWebView(const WebViewConfiguration& configuration) {
    return std::make_shared<EngineWebView>(configuration);
}
