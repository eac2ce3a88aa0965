#include "webview/webkit/SchemeHandler.h"

#include "foundation/NSLog.h"
#include "webview/AppScheme.h"

#include <system_error>

namespace {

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

void serveAppScheme(WebKitURISchemeRequest* request, gpointer data) {
    const auto& contentRoot = *static_cast<const std::filesystem::path*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The path does not carry the host; a page of another host is another origin, not ours.
    if (!appscheme::isAppOrigin(uri)) {
        NSLog("Refused to serve %@: not the application's origin", uri);
        finishWithStatus(request, 403, "Forbidden");
        return;
    }
    auto found = appscheme::resolve(contentRoot, webkit_uri_scheme_request_get_path(request));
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

}  // namespace

void registerAppScheme(WebKitWebContext* context, const std::filesystem::path& contentRoot) {
    webkit_web_context_register_uri_scheme(context, appscheme::kScheme, serveAppScheme,
                                           new std::filesystem::path(contentRoot),
                                           [](gpointer data) { delete static_cast<std::filesystem::path*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, appscheme::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, appscheme::kScheme);
}
