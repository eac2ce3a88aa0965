#include "foundation/NSLog.h"

#include "foundation/NSBundle.h"

#include <syslog.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

namespace nslog {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& currentSink() {
    static Sink sink;
    return sink;
}

std::string programName() {
    auto name = NSBundle::mainBundle().executablePath().filename().string();
    return name.empty() ? "host" : name;
}

void writeDefault(const std::string& message) {
    static const std::string name = programName();
    static std::once_flag syslogOpened;
    std::call_once(syslogOpened, [] { openlog(name.c_str(), LOG_PID, LOG_USER); });

    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&secs, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03lld %s[%d:%ld] %s\n", stamp, static_cast<long long>(millis), name.c_str(),
                 static_cast<int>(getpid()), static_cast<long>(gettid()), message.c_str());
    std::fflush(stderr);
    syslog(LOG_NOTICE, "%s", message.c_str());
}

// Formats one printf conversion with one value, coercing the value to what the conversion expects.
std::string convert(const std::string& spec, char conv, const Arg& arg) {
    auto print = [&](auto value, const std::string& f) {
        int n = std::snprintf(nullptr, 0, f.c_str(), value);
        if (n <= 0) return std::string();
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), f.c_str(), value);
        out.resize(static_cast<size_t>(n));
        return out;
    };
    auto asString = [](const Arg& a) -> std::string {
        return std::visit(
            [](const auto& v) -> std::string {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    return v;
                else if constexpr (std::is_same_v<V, const void*>) {
                    char b[32];
                    std::snprintf(b, sizeof b, "%p", v);
                    return b;
                } else
                    return std::to_string(v);
            },
            a);
    };
    // Length modifiers are dropped: every integer is printed from a 64-bit value.
    std::string flags = spec;
    while (!flags.empty() && std::string("hljztL").find(flags.back()) != std::string::npos) flags.pop_back();
    switch (conv) {
        case '@':
        case 's':
            return print(asString(arg).c_str(), "%" + flags + "s");
        case 'd':
        case 'i':
            if (auto* v = std::get_if<long long>(&arg)) return print(*v, "%" + flags + "lld");
            if (auto* v = std::get_if<unsigned long long>(&arg))
                return print(static_cast<long long>(*v), "%" + flags + "lld");
            if (auto* v = std::get_if<double>(&arg)) return print(static_cast<long long>(*v), "%" + flags + "lld");
            return asString(arg);
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (auto* v = std::get_if<unsigned long long>(&arg)) return print(*v, "%" + flags + "ll" + conv);
            if (auto* v = std::get_if<long long>(&arg))
                return print(static_cast<unsigned long long>(*v), "%" + flags + "ll" + conv);
            return asString(arg);
        case 'f':
        case 'g':
        case 'e':
            if (auto* v = std::get_if<double>(&arg)) return print(*v, "%" + flags + conv);
            if (auto* v = std::get_if<long long>(&arg)) return print(static_cast<double>(*v), "%" + flags + conv);
            return asString(arg);
        case 'p':
            if (auto* v = std::get_if<const void*>(&arg)) return print(*v, "%p");
            return asString(arg);
        default:
            return asString(arg);
    }
}

}  // namespace

std::string format(const char* fmt, const std::vector<Arg>& args) {
    std::string out;
    size_t next = 0;
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string spec;
        const char* q = p + 1;
        while (*q && std::string("-+ #0123456789.hljztL").find(*q) != std::string::npos) spec += *q++;
        if (!*q) break;
        if (next < args.size()) out += convert(spec, *q, args[next++]);
        p = q;
    }
    return out;
}

std::string printable(std::string_view text, size_t maxLength) {
    size_t cut = std::min(maxLength, text.size());
    // Never through the middle of a character: the line stays valid UTF-8.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    for (unsigned char ch : text.substr(0, cut)) {
        if (ch < 0x20 || ch == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", ch);
            out += escaped;
        } else {
            out += static_cast<char>(ch);
        }
    }
    if (text.size() > maxLength) out += "...";
    return out;
}

void write(const std::string& message) {
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        sink(message);
    else
        writeDefault(message);
}

Sink setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace nslog
