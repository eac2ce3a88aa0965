#pragma once

#include "foundation/NSException.h"
#include "foundation/NSObject.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// The ordered argument values of one call from the page script.
class PluginArguments {
public:
    PluginArguments() = default;
    explicit PluginArguments(nlohmann::json values)
        : values_(values.is_array() ? std::move(values) : nlohmann::json::array()) {}

    size_t count() const { return values_.size(); }
    // Reading past the end raises NSRangeException.
    const nlohmann::json& at(size_t index) const {
        if (index >= values_.size())
            NSException::raise(NSRangeException, "index " + std::to_string(index) + " beyond bounds of " +
                                                     std::to_string(values_.size()) + " arguments");
        return values_[index];
    }
    const nlohmann::json& values() const { return values_; }

private:
    nlohmann::json values_ = nlohmann::json::array();
};

// What the shell keeps with a call for as long as its command lives; let go with the command,
// on whichever thread frees it.
class CallLease {
public:
    virtual ~CallLease() = default;
};

// One call from the page script: the token its reply is addressed to, and its arguments.
class PluginCommand : public NSObject {
public:
    PluginCommand(std::string replyId, PluginArguments args, std::unique_ptr<CallLease> lease = nullptr)
        : lease_(std::move(lease)), replyId_(std::move(replyId)), args_(std::move(args)) {}

    const std::string& replyId() const { return replyId_; }
    const PluginArguments& args() const { return args_; }
    std::string description() const override { return "<PluginCommand " + replyId_ + ">"; }

private:
    std::unique_ptr<CallLease> lease_;  // first in, last out: let go once the arguments are freed
    std::string replyId_;
    PluginArguments args_;
};
