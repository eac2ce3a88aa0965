// The main thread's time for one message at the bridge's limits, in the shapes that cost the most
// for their size: opening and weighing the text, decoding it, dispatching the call, freeing the
// command and handing the reply over. The engine's own hand-over of the text comes on top (about
// 12 ms a MiB on the machines this was written on).
#include "BenchShell.h"

#include <glib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// As many units as the limits take, as the arguments of one call to the action.
std::string messageOf(const std::string& unit, const char* action) {
    const std::string head = std::string("doc:t:{\"service\":\"Bench\",\"action\":\"") + action + "\",\"args\":[";
    const std::string single = head + unit + "]}";
    const JsonWeight one = measureJsonText(single.substr(6));
    const JsonWeight empty = measureJsonText(head.substr(6) + "]}");
    const size_t perUnit = std::max<size_t>(1, one.values - empty.values + 1);  // the unit and its comma
    const size_t byValues = (kBridgeLimits.maxValues - empty.values) / perUnit;
    const size_t byBytes = (kBridgeLimits.maxBytes - (head.size() - 6) - 2) / (unit.size() + 1);
    std::string message = head;
    for (size_t i = 0, n = std::min(byValues, byBytes); i < n; ++i) message += (i ? "," : "") + unit;
    return message + "]}";
}

}  // namespace

int main() {
    BenchShell shell([](const std::string&) {});
    PluginHost& host = shell.host;

    const std::string deep =
        std::string(kBridgeLimits.maxDepth - 2, '[') + std::string(kBridgeLimits.maxDepth - 2, ']');
    std::string escapes;
    for (int i = 0; i < 1000; ++i) escapes += "\\u0000";
    const struct {
        const char* name;
        std::string unit;
    } shapes[] = {
        {"tiny objects [{},...]", "{}"},
        {"objects with a key [{\"k\":0},...]", "{\"k\":0}"},
        {"numbers [0,...]", "0"},
        {"short texts [\"a\",...]", "\"a\""},
        {"nested 127 deep", deep},
        {"texts of 16", "\"" + std::string(16, 'x') + "\""},
        {"long texts of 64 KiB", "\"" + std::string(64 * 1024 - 8, 'x') + "\""},
        {"escapes \\u0000", "\"" + escapes + "\""},
    };
    std::printf("main thread per message at the limits (%zu bytes, %zu values, %zu deep):\n", kBridgeLimits.maxBytes,
                kBridgeLimits.maxValues, kBridgeLimits.maxDepth);
    for (const auto& shape : shapes) {
        for (const char* action : {"drop", "echo"}) {
            const std::string message = messageOf(shape.unit, action);
            std::vector<double> ms;
            for (int i = 0; i < 15; ++i) {
                auto start = std::chrono::steady_clock::now();
                host.handleMessage(message);
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(ms.begin(), ms.end());
            std::printf("  %-36s %-5s %8zu bytes %6zu values  median %6.1f ms  max %6.1f ms\n", shape.name, action,
                        message.size(), measureJsonText(message.substr(6)).values, ms[ms.size() / 2], ms.back());
        }
    }
    return 0;
}
