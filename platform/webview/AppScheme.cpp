#include "webview/AppScheme.h"

#include "foundation/NSLog.h"

#include <gio/gio.h>
#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace appscheme {
namespace {

// Web types the system's MIME database names wrongly or not at all, by lower-case extension.
constexpr std::pair<std::string_view, const char*> kWebTypes[] = {
    {".wasm", "application/wasm"},  // unknown to it, and streaming compilation takes no other type
    {".js", "text/javascript"},     // it gives the legacy application/javascript, or nothing for .mjs
    {".mjs", "text/javascript"},
    {".otf", "font/otf"},  // it takes OpenType fonts for office formula templates
};

std::string mimeTypeFor(const fs::path& file) {
    g_autofree char* extension = g_ascii_strdown(file.extension().c_str(), -1);
    for (const auto& [known, type] : kWebTypes)
        if (known == extension) return type;
    // By name alone: a file's bytes would make its type depend on how it happens to begin.
    g_autofree char* guessed = g_content_type_guess(file.filename().c_str(), nullptr, 0, nullptr);
    g_autofree char* mime = g_content_type_get_mime_type(guessed);
    return mime ? mime : "application/octet-stream";
}

bool isInside(const fs::path& root, const fs::path& candidate) {
    return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first == root.end();
}

Resolution refused(int status, const char* reason) { return {.status = status, .reason = reason}; }

std::string origin() { return std::string(kScheme) + "://" + kHost; }

}  // namespace

std::string encodePath(std::string_view path) {
    g_autofree char* escaped = g_uri_escape_string(std::string(path).c_str(), "/", FALSE);
    return escaped;
}

std::string encodeQuery(std::string_view queryOrFragment) {
    g_autofree char* escaped = g_uri_escape_string(std::string(queryOrFragment).c_str(), "!$&'()*+,;=:@/?#", FALSE);
    return escaped;
}

std::string urlForPage(std::string_view pagePath) {
    while (!pagePath.empty() && pagePath.front() == '/') pagePath.remove_prefix(1);
    return origin() + "/" + encodePath(pagePath);
}

std::string originPattern() { return origin() + "/*"; }

std::string contentSecurityPolicy() {
    // The origin by name as well as 'self': a sandboxed frame of the application's own pages is
    // an origin of its own, for which 'self' would refuse the bundle's scripts. blob: URLs hold
    // only what the page's own script made (game engines load their code and workers so); with
    // eval allowed they open nothing new.
    const std::string own = "'self' " + origin();
    return "script-src " + own + " blob: 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; worker-src " + own +
           " blob:; frame-src " + own + "; object-src " + own;
}

bool isAppOrigin(std::string_view uri) {
    const std::string text(uri);
    // Escapes stay undecoded, and a stray '%' ("?off=50%") is let through as pages send it: what
    // the path holds is the resolver's business, not a matter of origin. The host is not read
    // as a DNS name.
    constexpr auto flags =
        static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS | G_URI_FLAGS_PARSE_RELAXED);
    g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), flags, nullptr);
    if (!parsed) return false;
    const char* host = g_uri_get_host(parsed);
    if (g_ascii_strcasecmp(g_uri_get_scheme(parsed), kScheme) != 0 || !host || g_ascii_strcasecmp(host, kHost) != 0 ||
        g_uri_get_userinfo(parsed) || g_uri_get_port(parsed) != -1)
        return false;
    // GLib reads "g%61me" as "game", and leniently "app://game;x/" too; to the engine both are
    // other hosts. Ours is written out plainly, and ends where the host ends.
    // An empty port (":") is the same origin; anything else after the colon is not.
    const std::string plain = origin();
    if (g_ascii_strncasecmp(text.c_str(), plain.c_str(), plain.size()) != 0) return false;
    std::string_view rest = std::string_view(text).substr(plain.size());
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    return rest.empty() || std::string_view("/?#").find(rest.front()) != std::string_view::npos;
}

Resolution resolve(const fs::path& root, std::string_view requestPath) {
    const std::string escaped(requestPath);
    // Decoded once only: "%252e" stays a literal "%2e". A NUL, escaped or not, fails here too.
    g_autofree char* decoded = g_uri_unescape_segment(escaped.c_str(), escaped.c_str() + escaped.size(), nullptr);
    if (!decoded) return refused(400, "malformed escape or NUL in path");
    if (std::strchr(decoded, '\\')) return refused(400, "forbidden character in path");

    // Segment by segment, so that no part of the path can stand for an absolute one.
    fs::path candidate = root;
    g_auto(GStrv) segments = g_strsplit(decoded, "/", -1);
    for (char** segment = segments; *segment; ++segment) {
        if (g_str_equal(*segment, "..")) return refused(403, "path leaves the content folder");
        if (**segment && !g_str_equal(*segment, ".")) candidate /= *segment;
    }
    if (!*decoded || g_str_has_suffix(decoded, "/")) candidate /= "index.html";

    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) return refused(404, "content folder missing");
    const fs::path real = fs::canonical(candidate, ec);
    if (ec) return refused(404, "no such file");
    if (!isInside(realRoot, real)) return refused(403, "path leaves the content folder");
    if (!fs::is_regular_file(real, ec)) return refused(404, "not a file");
    return {.status = 200, .file = real, .contentType = contentTypeFor(real)};
}

Resolution answer(const fs::path& root, std::string_view uri, std::string_view requestPath) {
    // The path does not carry the host; a page of another host is another origin, not ours.
    Resolution result = isAppOrigin(uri) ? resolve(root, requestPath) : refused(403, "not the application's origin");
    if (result.status != 200)
        NSLog("Refused to serve %@: %@ (%d)", nslog::printable(uri), result.reason, result.status);
    return result;
}

std::string contentTypeFor(const fs::path& file) {
    std::string type = mimeTypeFor(file);
    g_autofree char* contentType = g_content_type_from_mime_type(type.c_str());
    if (contentType && g_content_type_is_a(contentType, "text/plain")) type += "; charset=utf-8";
    return type;
}

}  // namespace appscheme
