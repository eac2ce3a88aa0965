#pragma once

#include "foundation/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// What the consent notice says and which purposes it asks about, from the bundle's consent.json:
//   {"notice": {"title": "...", "text": "..."},
//    "purposes": [{"id": "...", "name": "...", "description": "..."}, ...]}
// The description of a purpose may be left out; everything else is required.
struct ConsentConfig {
    struct Purpose {
        std::string id;
        std::string name;
        std::string description;
    };

    // Bounds that keep both screens readable and quick to build. Lengths count characters.
    static constexpr size_t kMaxPurposes = 32;
    static constexpr size_t kMaxIdLength = 100;
    static constexpr size_t kMaxTitleLength = 200;
    static constexpr size_t kMaxNameLength = 200;
    static constexpr size_t kMaxTextLength = 4000;
    static constexpr size_t kMaxDescriptionLength = 1000;
    static constexpr size_t kMaxFileBytes = 256 * 1024;

    std::string noticeTitle;
    std::string noticeText;
    std::vector<Purpose> purposes;

    // A failure names the file and the key: unknown keys, wrong types, empty or duplicate
    // purpose identifiers and texts over the bounds are all refused.
    static Result<ConsentConfig> load(const std::filesystem::path& file);
    static Result<ConsentConfig> parse(const std::string& text, const std::string& fileName);
};
