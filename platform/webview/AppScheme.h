#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The application's own origin: pages are served from the bundle's www/ folder as app://game/...
namespace appscheme {

inline constexpr const char* kScheme = "app";
inline constexpr const char* kHost = "game";

// "app://game/" followed by the page's path within www/.
std::string urlForPage(std::string_view pagePath);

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
