/*
 * Stores each result sent through it under a mutex, so code under test may reply from several
 * threads while the test reads what has arrived.
 */
#pragma once

#include "shell/ScriptBridge.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A ScriptBridge that records every reply, with the thread it was sent from.
class RecordingBridge : public ScriptBridge {
public:
    struct Reply {
        PluginResult result;
        std::string replyId;
        std::thread::id thread;
    };

    void sendResult(PluginResult result, const std::string& replyId) override {
        std::lock_guard lock(mutex_);
        // sendResult runs on its caller's thread, so this id is the sender's.
        replies_.push_back({std::move(result), replyId, std::this_thread::get_id()});
    }

    std::vector<Reply> replies() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, which later replies do not change.
        return replies_;
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return replies_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Reply> replies_;
};
