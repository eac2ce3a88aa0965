#pragma once

#include "HostHarness.h"

#include <gtest/gtest.h>

// The value of the page's `RESULT {"name": NAME, "value": ...}` console line, waited for.
inline nlohmann::json pageResult(HostHarness& host, const std::string& name,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30), size_t from = 0) {
    std::string line = host.lineContaining("RESULT {\"name\":\"" + name + "\"", timeout, from);
    if (line.empty()) {
        ADD_FAILURE() << "the page gave no result " << name;
        return nullptr;
    }
    return nlohmann::json::parse(line.substr(line.find("RESULT ") + 7))["value"];
}
