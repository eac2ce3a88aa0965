#pragma once

#include "consent/ConsentConfig.h"

#include <nlohmann/json.hpp>
#include <string>

// A consent.json at every bound: the longest title and notice text, the most purposes, each
// with the longest name and description. The words differ from line to line, so a scrolled
// text looks different from where it started.
inline std::string wordsOfLength(size_t length, size_t seed) {
    static const char* const kWords[] = {"partners", "measure", "ads",  "choose", "device", "data",
                                         "play",     "levels",  "fair", "shown",  "game",   "interests"};
    std::string text;
    for (size_t i = 0; text.size() < length; ++i)
        text += std::string(kWords[(i * 7 + seed) % 12]) + " " + std::to_string(i) + " ";
    text.resize(length);
    text.back() = '.';
    return text;
}

inline nlohmann::json largestConsentConfig() {
    nlohmann::json purposes = nlohmann::json::array();
    for (size_t i = 0; i < ConsentConfig::kMaxPurposes; ++i) {
        std::string id = "purpose_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        purposes.push_back({{"id", id},
                            {"name", wordsOfLength(ConsentConfig::kMaxNameLength, i)},
                            {"description", wordsOfLength(ConsentConfig::kMaxDescriptionLength, i + 3)}});
    }
    return {{"notice",
             {{"title", wordsOfLength(ConsentConfig::kMaxTitleLength, 1)},
              {"text", wordsOfLength(ConsentConfig::kMaxTextLength, 2)}}},
            {"purposes", purposes}};
}
