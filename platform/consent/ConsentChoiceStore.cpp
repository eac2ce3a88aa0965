/*
 * Turns a choice into a versioned JSON text and back, and leaves the file work to StateFile: load
 * passes decode along to interpret the text, and save writes what encode made. Decoding is all or
 * nothing, so a caller gets a whole choice or none.
 */
#include "consent/ConsentChoiceStore.h"

#include "foundation/NSLog.h"

#include <nlohmann/json.hpp>

namespace {
constexpr int kFormatVersion = 1;
}  // namespace

std::string ConsentChoiceStore::encode(const Choice& choice) {
    nlohmann::json purposes = nlohmann::json::object();
    for (const auto& [id, enabled] : choice) purposes[id] = enabled;
    return nlohmann::json{{"version", kFormatVersion}, {"purposes", std::move(purposes)}}.dump(2) + "\n";
}

std::optional<ConsentChoiceStore::Choice> ConsentChoiceStore::decode(const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line tests.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer() || version->get<int>() != kFormatVersion)
        return std::nullopt;
    auto purposes = json.find("purposes");
    if (purposes == json.end() || !purposes->is_object()) return std::nullopt;
    Choice choice;
    for (const auto& [id, enabled] : purposes->items()) {
        // One bad entry rejects the whole text: {"a": true, "b": 1} gives no choice, not a choice
        // for a alone.
        if (!enabled.is_boolean()) return std::nullopt;
        choice[id] = enabled.get<bool>();
    }
    return choice;
}

std::optional<ConsentChoiceStore::Choice> ConsentChoiceStore::load() const {
    return file_.load(decode, {"consent", "choice", "the user is asked again"});
}

Result<void> ConsentChoiceStore::save(const Choice& choice) const {
    auto written = file_.write(encode(choice));
    if (!written) NSLog("consent: cannot store the choice: %@", written.message());
    return written;
}
