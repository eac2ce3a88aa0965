// The bare engine, for comparison with the host: a GTK window with one web view.
//   bare_channel reply ROUNDTRIP_JS     the engine's own reply channel, the floor a bridge is
//                                       measured against: the page's postMessage returns a
//                                       promise, which the native side answers at once.
//   bare_channel isolated ROUNDTRIP_JS  the same reply channel registered in an isolated world, as
//                                       a bridge must keep it from the page: the page reaches it
//                                       through an event on the window, and the answer comes back
//                                       the same way. What a bridge costs at least.
//   bare_channel evaluate ROUNDTRIP_JS  post-then-evaluate: the page posts a message, the native
//                                       side evaluates the reply into the page.
//   bare_channel --page FILE            loads the page and prints "BARE loaded <wall-clock ms>".
// The channels run the same measuring script as the host's page.
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void onMessage(WebKitUserContentManager*, JSCValue* value, gpointer view) {
    char* n = jsc_value_to_string(value);
    std::string script = std::string("__reply(") + n + ")";
    g_free(n);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean onMessageWithReply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    char* n = jsc_value_to_string(value);
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), n);
    g_free(n);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    std::printf("BARE loaded %lld\n", static_cast<long long>(now.count()));
    std::fflush(stdout);
}

const char* const kEvaluatePage = R"(
    const pending = new Map();
    window.__reply = (n) => { const done = pending.get(n); pending.delete(n); done(n); };
    addEventListener('load', () => runRoundTrips('evaluate', (n, done) => {
      pending.set(n, done);
      window.webkit.messageHandlers.bench.postMessage(String(n));
    }));)";

const char* const kReplyPage = R"(
    addEventListener('load', () => runRoundTrips('reply', (n, done) =>
      window.webkit.messageHandlers.bench.postMessage(String(n)).then((answer) => done(Number(answer)))));)";

const char* const kIsolatedWorld = "bench-isolated";
const char* const kIsolatedScript = R"(
    addEventListener('bench:call', (event) => window.webkit.messageHandlers.bench.postMessage(event.detail)
      .then((answer) => dispatchEvent(new CustomEvent('bench:answer', { detail: answer }))));)";
const char* const kIsolatedPage = R"(
    const pending = new Map();
    addEventListener('bench:answer', (event) => {
      const n = Number(event.detail), done = pending.get(n);
      pending.delete(n);
      done(n);
    });
    addEventListener('load', () => runRoundTrips('isolated', (n, done) => {
      pending.set(n, done);
      dispatchEvent(new CustomEvent('bench:call', { detail: String(n) }));
    }));)";

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "reply" && mode != "isolated" && mode != "evaluate" && mode != "--page")) {
        std::cerr << "usage: bare_channel reply|isolated|evaluate ROUNDTRIP_JS | bare_channel --page FILE\n";
        return 2;
    }
    std::ifstream in(argv[2]);
    std::stringstream js;
    js << in.rdbuf();
    const char* channelPage = mode == "reply" ? kReplyPage : mode == "isolated" ? kIsolatedPage : kEvaluatePage;
    const std::string page = mode == "--page"
                                 ? js.str()
                                 : "<!doctype html><meta charset=utf-8><script>" + js.str() + channelPage + "</script>";

    gtk_init();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
    if (mode == "reply" || mode == "isolated") {
        const char* world = mode == "isolated" ? kIsolatedWorld : nullptr;
        g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(onMessageWithReply), nullptr);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", world);
        if (world) {
            WebKitUserScript* script =
                webkit_user_script_new_for_world(kIsolatedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }
    } else {
        g_signal_connect(content, "script-message-received::bench", G_CALLBACK(onMessage), view);
        webkit_user_content_manager_register_script_message_handler(content, "bench", nullptr);
    }
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_child(GTK_WINDOW(window), view);
    gtk_window_present(GTK_WINDOW(window));
    g_signal_connect_swapped(window, "close-request", G_CALLBACK(g_main_loop_quit), loop);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "bench://local/");
    g_main_loop_run(loop);
    return 0;
}
