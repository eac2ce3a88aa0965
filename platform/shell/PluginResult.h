#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The reply status number the page's script sees. The page's success callback runs for Ok only.
enum class ResultStatus : int {
    Ok = 1,
    Error = 9,
    // The shell's own failures, answered so the page is never left waiting.
    UnknownService = 20,
    UnknownAction = 21,
    MalformedMessage = 22,
    MessageTooLarge = 23,
    // The calls still waiting for their replies already hold as much as the host keeps for them.
    WaitingLimitReached = 24,
    TooManyValues = 25,
};

struct PluginResult {
    ResultStatus status = ResultStatus::Ok;
    std::optional<nlohmann::json> payload;  // absent: the callback gets undefined
    bool keepOpen = false;                  // unset: this reply is the call's last

    static PluginResult ok() { return {ResultStatus::Ok, std::nullopt, false}; }
    static PluginResult ok(std::string text) { return {ResultStatus::Ok, nlohmann::json(std::move(text)), false}; }
    static PluginResult error(std::string text) {
        return {ResultStatus::Error, nlohmann::json(std::move(text)), false};
    }
};
