#pragma once

#include "foundation/Result.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Parses a file's JSON text; a failure says "not valid JSON at line L, column C: why" (text
// that is not UTF-8 included), so a game maker can find the fault.
Result<nlohmann::json> parseJsonText(std::string_view text);

// Reads a configuration file of the bundle key by key. The first fault ends the read with one
// message naming the file and the key: `<file>: key "<path>": <problem>`.
class JsonConfigReader {
public:
    using json = nlohmann::json;

    // Parses the text and runs read on it; a fault of either becomes the result's error.
    template <class T>
    static Result<T> read(const std::string& text, const std::string& fileName,
                          const std::function<T(const json& root, const JsonConfigReader& reader)>& read) {
        JsonConfigReader reader(fileName);
        try {
            return read(reader.root(text), reader);
        } catch (const Fault& fault) {
            return makeError("Configuration", fault.message);
        }
    }

    [[noreturn]] void fail(const std::string& key, const std::string& problem) const;

    // Fails on the first key of the object that is not among the known ones.
    void onlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> known) const;
    const json& object(const json& parent, const char* key, const std::string& path) const;
    const json& array(const json& parent, const char* key, const std::string& path) const;
    // A text of at most maxLength characters, not empty when required; the fallback when absent
    // and not required.
    std::string text(const json& object, const char* key, const std::string& path, bool required,
                     std::string fallback = {}, size_t maxLength = std::numeric_limits<size_t>::max()) const;
    bool boolean(const json& object, const char* key, const std::string& path, bool fallback) const;
    // A whole number from min to max; the fallback when absent.
    long long integer(const json& object, const char* key, const std::string& path, long long min, long long max,
                      long long fallback) const;

private:
    struct Fault {
        std::string message;
    };
    explicit JsonConfigReader(std::string fileName) : file_(std::move(fileName)) {}
    json root(const std::string& text) const;

    std::string file_;
};
