#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The application's own origin: pages are served from the bundle's www/ folder as app://game/...
namespace appscheme {

inline constexpr const char* kScheme = "app";
inline constexpr const char* kHost = "game";

// A file's path within www/ as a URL path: every character that is not plain in a URL is
// percent-encoded, so that any file name ("100%.html", "lvl#1.html") reaches that file.
std::string encodePath(std::string_view path);

// A query or fragment ("?level=2#top") as a URL takes it: its own delimiters kept, anything
// else that is not plain in a URL percent-encoded.
std::string encodeQuery(std::string_view queryOrFragment);

// "app://game/" followed by the page's encoded path within www/.
std::string urlForPage(std::string_view pagePath);

// "app://game/*": what the engine matches the application's own pages with.
std::string originPattern();

// True only for app://game/... exactly: no user, no port, no look-alike host. A URI that does
// not parse is nobody's origin.
bool isAppOrigin(std::string_view uri);

// Carried by every response of the origin. Scripts, modules, workers, frames and objects come
// from the application's own origin only, so nothing fetched from elsewhere can run next to
// the bridge; inline script, eval and WebAssembly compilation stay allowed, as games use them.
// Data (images, media, fetch) is left to the engine's defaults for a secure page.
std::string contentSecurityPolicy();

struct Resolution {
    int status = 404;  // 200, 400 (malformed), 403 (outside the root or the origin) or 404
    std::filesystem::path file;
    std::string contentType;
    std::string reason;  // why it was refused, for the log
};

// Maps a request path (percent-escapes still in it) to a file inside root. Escapes are decoded
// once and the decoded path is checked; a file whose real path (links followed) lies outside
// root is refused.
Resolution resolve(const std::filesystem::path& root, std::string_view requestPath);

// What the origin answers to a request for uri, whose path the engine gives apart. A refusal is
// logged, with the URI cut and escaped: the page chooses it.
Resolution answer(const std::filesystem::path& root, std::string_view uri, std::string_view requestPath);

// The Content-Type a file is served with, from its name alone; text is UTF-8.
std::string contentTypeFor(const std::filesystem::path& file);

}  // namespace appscheme
