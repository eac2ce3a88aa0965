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

// True only for app://game/... exactly: no user, no port, no look-alike host.
bool isAppOrigin(std::string_view uri);

struct Resolution {
    int status = 404;  // 200, 400 (malformed), 403 (outside the root) or 404
    std::filesystem::path file;
    std::string mimeType;
    std::string reason;  // why it was refused, for the log
};

// Maps a request path (percent-escapes still in it) to a file inside root. Escapes are decoded
// once and the decoded path is checked; a file whose real path (links followed) lies outside
// root is refused.
Resolution resolve(const std::filesystem::path& root, std::string_view requestPath);

std::string mimeTypeFor(const std::filesystem::path& file);

}  // namespace appscheme
