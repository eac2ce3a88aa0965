#include "webview/webkit/SchemeHandler.h"

#include "foundation/NSLog.h"
#include "webview/AppScheme.h"

#include <libsoup/soup.h>

namespace {

// Type and policy go out as real headers: the bare content type of the response object reaches
// neither fetch() nor streaming WebAssembly compilation.
void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, int status,
            const std::string& contentType) {
    g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status),
                                          soup_status_get_phrase(static_cast<guint>(status)));
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    soup_message_headers_replace(headers, "Content-Security-Policy", appscheme::contentSecurityPolicy().c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them over
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void finishWithStatus(WebKitURISchemeRequest* request, int status) {
    const std::string text = std::to_string(status) + " " + soup_status_get_phrase(static_cast<guint>(status));
    const std::string page = "<!doctype html><title>" + text + "</title><p>" + text + "</p>";
    g_autoptr(GBytes) bytes = g_bytes_new(page.data(), page.size());
    g_autoptr(GInputStream) body = g_memory_input_stream_new_from_bytes(bytes);
    finish(request, body, static_cast<gint64>(page.size()), status, "text/html; charset=utf-8");
}

void serveAppScheme(WebKitURISchemeRequest* request, gpointer data) {
    const auto& contentRoot = *static_cast<const std::filesystem::path*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto found = appscheme::answer(contentRoot, webkit_uri_scheme_request_get_uri(request), path ? path : "");
    if (found.status != 200) {
        finishWithStatus(request, found.status);
        return;
    }
    g_autoptr(GFile) file = g_file_new_for_path(found.file.c_str());
    g_autoptr(GError) error = nullptr;
    g_autoptr(GFileInputStream) stream = g_file_read(file, nullptr, &error);
    // The size of what was opened, not of whatever the name points at by now.
    g_autoptr(GFileInfo) info =
        stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, &error) : nullptr;
    if (!info) {
        NSLog("Cannot read %@: %@", nslog::printable(found.file.string()), error->message);
        finishWithStatus(request, 404);
        return;
    }
    finish(request, G_INPUT_STREAM(stream), g_file_info_get_size(info), 200, found.contentType);
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const std::filesystem::path& contentRoot) {
    webkit_web_context_register_uri_scheme(context, appscheme::kScheme, serveAppScheme,
                                           new std::filesystem::path(contentRoot),
                                           [](gpointer data) { delete static_cast<std::filesystem::path*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, appscheme::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, appscheme::kScheme);
}
