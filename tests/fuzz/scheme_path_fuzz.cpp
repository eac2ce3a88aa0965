// Whatever path a request carries, a served file lies inside the content folder; whatever URI
// it names, the origin accepted is app://game and nothing that merely begins like it.
#include "webview/AppScheme.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {
const fs::path& contentRoot() {
    static const fs::path root = [] {
        fs::path base = fs::temp_directory_path() / "scheme-fuzz";
        fs::create_directories(base / "www" / "sub");
        std::ofstream(base / "www" / "index.html") << "x";
        std::ofstream(base / "www" / "sub" / "a.js") << "x";
        std::ofstream(base / "outside.txt") << "secret";
        std::error_code ec;
        fs::create_symlink(base / "outside.txt", base / "www" / "link.txt", ec);
        return fs::canonical(base / "www");
    }();
    return root;
}

// The authority, read without GLib: the text right after "app://", up to the path, query or
// fragment, is the host with at most an empty port.
bool plainlyOurs(std::string_view uri) {
    constexpr std::string_view origin = "app://game";
    if (uri.size() < origin.size() || g_ascii_strncasecmp(uri.data(), origin.data(), origin.size()) != 0) return false;
    std::string_view rest = uri.substr(origin.size());
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    return rest.empty() || std::strchr("/?#", rest.front()) != nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto r = appscheme::resolve(contentRoot(), input);
    if (r.status == 200) {
        auto rel = r.file.lexically_relative(contentRoot());
        if (rel.empty() || *rel.begin() == "..") __builtin_trap();
    }
    // Text after the NUL is not part of the URI the engine would give.
    const std::string uri(input.substr(0, input.find('\0')));
    for (const std::string& candidate : {uri, "app://game" + uri})
        if (appscheme::isAppOrigin(candidate) && !plainlyOurs(candidate)) __builtin_trap();
    return 0;
}
