#pragma once

#include "foundation/NSError.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

// The outcome of a platform call that can fail: its value, or an NSError that says why. Every
// fallible call of the platform layer answers this way; only the platform's exception class,
// NSException, is ever raised.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(std::shared_ptr<NSError> error) : error_(std::move(error)) {}

    explicit operator bool() const { return value_.has_value(); }
    bool ok() const { return value_.has_value(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Null when the call succeeded.
    const std::shared_ptr<NSError>& error() const { return error_; }
    // The reason, for a log line; empty when the call succeeded.
    std::string message() const { return error_ ? error_->localizedDescription() : std::string(); }

private:
    std::optional<T> value_;
    std::shared_ptr<NSError> error_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(std::shared_ptr<NSError> error) : error_(std::move(error)) {}

    explicit operator bool() const { return !error_; }
    bool ok() const { return !error_; }
    const std::shared_ptr<NSError>& error() const { return error_; }
    std::string message() const { return error_ ? error_->localizedDescription() : std::string(); }

private:
    std::shared_ptr<NSError> error_;
};

// A failure of the given domain; code is an errno value where the system gave one, else 0.
inline std::shared_ptr<NSError> makeError(std::string domain, std::string message, long code = 0) {
    return std::make_shared<NSError>(std::move(domain), code, std::move(message));
}
