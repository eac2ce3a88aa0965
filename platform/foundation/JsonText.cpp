/*
 * Parses JSON text and gives configuration code checked access to the values. A parse failure
 * comes back as a result, while the reader's methods throw a private fault at the first mismatch,
 * which the header's `read` catches and turns into an error. Callers can therefore use each value
 * without checking. In the accessors `key` is what is looked up, and `path` is only what the
 * message shows.
 */
#include "foundation/JsonText.h"

#include <glib.h>
#include <string>

using nlohmann::json;

Result<json> parseJsonText(std::string_view text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 1, column 2: why";
        // the bracketed id means nothing to a game maker. A number too large for any type is an
        // out_of_range error, with no position.
        std::string why = e.what();
        if (auto close = why.find("] "); close != std::string::npos) why.erase(0, close + 2);
        if (why.rfind("parse error ", 0) == 0) why.erase(0, 12);
        const bool positioned = why.rfind("at line ", 0) == 0;
        return makeError("JSON", "not valid JSON" + std::string(positioned ? " " : ": ") + why);
    }
}

// Both faults concern the file as a whole, so they name no key. An object at the top is what the
// keyed lookups of the other methods need.
json JsonConfigReader::root(const std::string& text) const {
    auto parsed = parseJsonText(text);
    if (!parsed) throw Fault{file_ + ": " + parsed.message()};
    if (!parsed->is_object()) throw Fault{file_ + ": expected a JSON object at the top level"};
    return std::move(*parsed);
}

void JsonConfigReader::fail(const std::string& key, const std::string& problem) const {
    throw Fault{file_ + ": key \"" + key + "\": " + problem};
}

void JsonConfigReader::onlyKeys(const json& object, const std::string& where,
                                std::initializer_list<const char*> known) const {
    for (const auto& item : object.items()) {
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || item.key() == k;
        // An empty `where` stands for the top level. Inside an object at "window", an unknown
        // "colour" is reported as "window.colour".
        if (!isKnown) fail(where.empty() ? item.key() : where + "." + item.key(), "unknown key");
    }
}

// The reference points into `parent`, so it must not outlive it. `fail` never returns, which is
// why the iterator can be used after the checks.
const json& JsonConfigReader::object(const json& parent, const char* key, const std::string& path) const {
    auto it = parent.find(key);
    if (it == parent.end()) fail(path, "missing; expected an object");
    if (!it->is_object()) fail(path, "expected an object");
    return *it;
}

// An empty array passes, and the elements are left for the caller to check.
const json& JsonConfigReader::array(const json& parent, const char* key, const std::string& path) const {
    auto it = parent.find(key);
    if (it == parent.end()) fail(path, "missing; expected an array");
    if (!it->is_array()) fail(path, "expected an array");
    return *it;
}

// Only an absent key gives the fallback, which is returned without a length check; an explicit
// null is present and fails as not being a text.
std::string JsonConfigReader::text(const json& object, const char* key, const std::string& path, bool required,
                                   std::string fallback, size_t maxLength) const {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) fail(path, "missing; expected a text");
        return fallback;
    }
    if (!it->is_string()) fail(path, required ? "expected a non-empty text" : "expected a text");
    // An optional text may be empty, and is then returned empty, not replaced by the fallback.
    if (required && it->get_ref<const std::string&>().empty()) fail(path, "expected a non-empty text");
    const auto& value = it->get_ref<const std::string&>();
    // The parser took only valid UTF-8, so characters can be counted.
    if (static_cast<size_t>(g_utf8_strlen(value.data(), static_cast<gssize>(value.size()))) > maxLength)
        fail(path, "longer than " + std::to_string(maxLength) + " characters");
    return value;
}

bool JsonConfigReader::boolean(const json& object, const char* key, const std::string& path, bool fallback) const {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // No conversion takes place: 0, 1 and "true" are refused.
    if (!it->is_boolean()) fail(path, "expected true or false");
    return it->get<bool>();
}

// The fallback is returned as it is, even outside `min` and `max`.
long long JsonConfigReader::integer(const json& object, const char* key, const std::string& path, long long min,
                                    long long max, long long fallback) const {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // Large unsigned values are compared before the signed read, where they would wrap:
    // 18446744073709551615 would turn into -1 and pass a range from -5 to 5. A number written as
    // 3.0 is a floating-point value and is refused.
    const bool whole =
        it->is_number_integer() &&
        !(it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(max));
    if (!whole || it->get<long long>() < min || it->get<long long>() > max)
        fail(path, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return it->get<long long>();
}
