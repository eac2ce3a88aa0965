// Whatever path a request carries, a served file lies inside the content folder.
#include "webview/AppScheme.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    auto r = appscheme::resolve(contentRoot(), path);
    if (r.status == 200) {
        auto rel = r.file.lexically_relative(contentRoot());
        if (rel.empty() || *rel.begin() == "..") __builtin_trap();
    }
    return 0;
}
