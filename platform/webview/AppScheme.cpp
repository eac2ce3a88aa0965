#include "webview/AppScheme.h"

#include <glib.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace appscheme {
namespace {

std::optional<std::string> percentDecode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

bool isInside(const fs::path& root, const fs::path& candidate) {
    auto r = root.begin(), c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

std::string encodePath(std::string_view path) {
    char* escaped = g_uri_escape_string(std::string(path).c_str(), "/", FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

std::string encodeQuery(std::string_view queryOrFragment) {
    char* escaped = g_uri_escape_string(std::string(queryOrFragment).c_str(), "!$&'()*+,;=:@/?#", FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
}

std::string urlForPage(std::string_view pagePath) {
    while (!pagePath.empty() && pagePath.front() == '/') pagePath.remove_prefix(1);
    return std::string(kScheme) + "://" + kHost + "/" + encodePath(pagePath);
}

std::string originPattern() { return std::string(kScheme) + "://" + kHost + "/*"; }

bool isAppOrigin(std::string_view uri) {
    const std::string prefix = std::string(kScheme) + "://" + kHost;
    if (uri.size() < prefix.size()) return false;
    std::string head(uri.substr(0, prefix.size()));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (head != prefix) return false;
    // The host must end right here: "app://game.evil/" or "app://game:1/" are other origins.
    return uri.size() == prefix.size() || uri[prefix.size()] == '/' || uri[prefix.size()] == '?' ||
           uri[prefix.size()] == '#';
}

Resolution resolve(const fs::path& root, std::string_view requestPath) {
    Resolution result;
    auto decoded = percentDecode(requestPath);
    if (!decoded) {
        result.status = 400;
        result.reason = "malformed percent-escape";
        return result;
    }
    if (decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) {
        result.status = 400;
        result.reason = "forbidden character in path";
        return result;
    }
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= decoded->size()) {
        size_t end = decoded->find('/', start);
        if (end == std::string::npos) end = decoded->size();
        std::string segment = decoded->substr(start, end - start);
        if (segment == "..") {
            result.status = 403;
            result.reason = "path leaves the content folder";
            return result;
        }
        if (!segment.empty() && segment != ".") segments.push_back(segment);
        start = end + 1;
    }
    if (decoded->empty() || decoded->back() == '/') segments.push_back("index.html");

    fs::path candidate = root;
    for (const auto& s : segments) candidate /= s;

    std::error_code ec;
    fs::path realRoot = fs::canonical(root, ec);
    if (ec) {
        result.reason = "content folder missing";
        return result;
    }
    fs::path real = fs::canonical(candidate, ec);
    if (ec) {
        result.reason = "no such file";
        return result;
    }
    if (!isInside(realRoot, real)) {
        result.status = 403;
        result.reason = "path leaves the content folder";
        return result;
    }
    if (!fs::is_regular_file(real, ec)) {
        result.reason = "not a file";
        return result;
    }
    result.status = 200;
    result.file = real;
    result.mimeType = mimeTypeFor(real);
    return result;
}

std::string mimeTypeFor(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html"},       {".htm", "text/html"},    {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},     {".json", "application/json"},
        {".map", "application/json"}, {".txt", "text/plain"},   {".xml", "application/xml"},
        {".svg", "image/svg+xml"},    {".png", "image/png"},    {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},      {".gif", "image/gif"},    {".webp", "image/webp"},
        {".avif", "image/avif"},      {".ico", "image/x-icon"}, {".bmp", "image/bmp"},
        {".woff", "font/woff"},       {".woff2", "font/woff2"}, {".ttf", "font/ttf"},
        {".otf", "font/otf"},         {".mp3", "audio/mpeg"},   {".ogg", "audio/ogg"},
        {".oga", "audio/ogg"},        {".opus", "audio/ogg"},   {".wav", "audio/wav"},
        {".m4a", "audio/mp4"},        {".aac", "audio/aac"},    {".flac", "audio/flac"},
        {".mp4", "video/mp4"},        {".webm", "video/webm"},  {".wasm", "application/wasm"},
    };
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace appscheme
