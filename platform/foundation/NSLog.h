#pragma once

#include "foundation/NSObject.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// NSLog: printf-style formats; "%@" takes an object (or a string) and prints its description.
// Each call writes exactly one line to the system log.
namespace nslog {

using Arg = std::variant<long long, unsigned long long, double, const void*, std::string>;

inline Arg toArg(const std::string& s) { return s; }
inline Arg toArg(const char* s) { return std::string(s ? s : "(null)"); }
inline Arg toArg(const NSObject& o) { return o.description(); }
template <class T>
Arg toArg(const std::shared_ptr<T>& p) {
    if (!p) return std::string("(null)");
    if constexpr (std::is_base_of_v<NSObject, T>)
        return p->description();
    else
        return toArg(*p);
}
template <class T>
Arg toArg(const std::optional<T>& v) {
    return v ? toArg(*v) : Arg(std::string("(null)"));
}
template <std::signed_integral T>
Arg toArg(T v) {
    return static_cast<long long>(v);
}
template <std::unsigned_integral T>
Arg toArg(T v) {
    return static_cast<unsigned long long>(v);
}
template <std::floating_point T>
Arg toArg(T v) {
    return static_cast<double>(v);
}
inline Arg toArg(const void* p) { return p; }

// Expands the format; a conversion without an argument prints nothing.
std::string format(const char* fmt, const std::vector<Arg>& args);

// The line goes to standard error with a date and process prefix, and to syslog(3).
void write(const std::string& message);

// Text from outside (the page, a URI it asked for) made safe for one log line: control
// characters escaped, so it cannot pass for lines of its own, and cut to a length.
std::string printable(std::string_view text, size_t maxLength = 120);

// Tests capture the log by installing a sink; returns the previous one. An empty sink restores the default.
using Sink = std::function<void(const std::string& message)>;
Sink setSink(Sink sink);

}  // namespace nslog

template <class... Args>
void NSLog(const char* fmt, const Args&... args) {
    nslog::write(nslog::format(fmt, std::vector<nslog::Arg>{nslog::toArg(args)...}));
}
