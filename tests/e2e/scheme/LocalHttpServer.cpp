/*
 * Serves a fixed map of paths to bodies over loopback HTTP from a background thread. The
 * constructor binds the socket and records the origin before the thread starts, so callers can use
 * the origin at once. Requests are then handled on that thread, which runs a private main context.
 * The destructor stops the loop, joins the thread and only then releases the server.
 */
#include "LocalHttpServer.h"

#include <libsoup/soup.h>

#include <gtest/gtest.h>

LocalHttpServer::LocalHttpServer(std::map<std::string, File> files)
    : files_(std::move(files)), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    // The listening socket belongs to the context that is the thread's default while it is made.
    g_main_context_push_thread_default(context_);
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, nullptr,
        [](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
            // Read without a lock, since the map is const and outlives the thread. Keys match the
            // whole path, leading slash included, as in "/script.js".
            const auto& served = static_cast<LocalHttpServer*>(data)->files_;
            auto found = served.find(path);
            if (found == served.end()) {
                soup_server_message_set_status(message, 404, nullptr);
                return;
            }
            // Lets module scripts of any origin load it: only the page's own policy may stop them.
            soup_message_headers_replace(soup_server_message_get_response_headers(message),
                                         "Access-Control-Allow-Origin", "*");
            soup_server_message_set_status(message, 200, nullptr);
            soup_server_message_set_response(message, found->second.contentType.c_str(), SOUP_MEMORY_COPY,
                                             found->second.body.data(), found->second.body.size());
        },
        this, nullptr);
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system pick a free port, which is read back below.
    const bool listening = soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    g_main_context_pop_thread_default(context_);
    // On failure the origin stays empty and no thread starts, which callers can test for.
    if (!listening) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1: " << error->message;
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

LocalHttpServer::~LocalHttpServer() {
    // Not joinable when listening failed, as no loop ever ran.
    if (thread_.joinable()) {
        // Through the server's own context: a quit before the loop has begun running would be lost.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
    // After the join no handler can still be running, so the server can be torn down from this
    // thread.
    soup_server_disconnect(server_);
    g_object_unref(server_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}
