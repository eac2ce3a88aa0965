#include "ConsentConfig.h"

#include <nlohmann/json.hpp>
#include <set>

namespace {

bool readText(const nlohmann::json& object, const char* key, bool required, std::string& out, std::string& error) {
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) error = std::string("\"") + key + "\" is missing";
        return !required;
    }
    if (!it->is_string() || (required && it->get_ref<const std::string&>().empty())) {
        error = std::string("\"") + key + "\" must be a non-empty text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<ConsentConfig> ConsentConfig::parse(const std::string& text, std::string& error) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    ConsentConfig config;
    auto notice = json.find("notice");
    if (notice == json.end() || !notice->is_object()) {
        error = "\"notice\" must be an object";
        return std::nullopt;
    }
    if (!readText(*notice, "title", true, config.noticeTitle, error) ||
        !readText(*notice, "text", true, config.noticeText, error))
        return std::nullopt;

    auto purposes = json.find("purposes");
    if (purposes == json.end() || !purposes->is_array()) {
        error = "\"purposes\" must be an array";
        return std::nullopt;
    }
    std::set<std::string> seen;
    for (const auto& item : *purposes) {
        if (!item.is_object()) {
            error = "every purpose must be an object";
            return std::nullopt;
        }
        Purpose purpose;
        if (!readText(item, "id", true, purpose.id, error) || !readText(item, "name", true, purpose.name, error) ||
            !readText(item, "description", false, purpose.description, error))
            return std::nullopt;
        if (!seen.insert(purpose.id).second) {
            error = "purpose \"" + purpose.id + "\" is listed twice";
            return std::nullopt;
        }
        config.purposes.push_back(std::move(purpose));
    }
    return config;
}
