#pragma once

#include <exception>
#include <string>

// The platform's exception class. Code that guards against platform failures catches this
// type (and its subclasses) and nothing else.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason);

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

    [[noreturn]] static void raise(std::string name, std::string reason);

private:
    std::string name_;
    std::string reason_;
    std::string what_;
};

inline constexpr const char* NSRangeException = "NSRangeException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
