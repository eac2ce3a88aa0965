/*
 * Puts its own sink in place of the current NSLog sink and stores the lines under a mutex, so
 * tests can query them while other threads log.
 */
#pragma once

#include "foundation/NSLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Captures every NSLog line while it lives.
class LogCapture {
public:
    LogCapture() {
        previous_ = nslog::setSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    // Puts the former sink back, so nested captures must end in reverse order.
    ~LogCapture() { nslog::setSink(std::move(previous_)); }
    // The sink holds this object's address, so a copy would not be the one receiving lines.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t count(const std::string& line) const {
        auto all = lines();
        // Compares whole lines, unlike containsText.
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    bool containsText(const std::string& text) const {
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    nslog::Sink previous_;
};
