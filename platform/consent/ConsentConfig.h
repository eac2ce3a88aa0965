#pragma once

#include <optional>
#include <string>
#include <vector>

// What the consent notice says and which purposes it asks about, from the bundle's consent.json:
//   {"notice": {"title": "...", "text": "..."},
//    "purposes": [{"id": "...", "name": "...", "description": "..."}, ...]}
struct ConsentConfig {
    struct Purpose {
        std::string id;
        std::string name;
        std::string description;
    };

    std::string noticeTitle;
    std::string noticeText;
    std::vector<Purpose> purposes;

    // Absent, with the reason in `error`, when the text is not such a configuration. Purpose
    // identifiers must be non-empty and unique.
    static std::optional<ConsentConfig> parse(const std::string& text, std::string& error);
};
