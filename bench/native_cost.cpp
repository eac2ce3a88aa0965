// The native side's own cost per bridge call, without the engine: decode the message, find the
// plugin and action, run it, queue the reply, and build the script for the page.
#include "foundation/MainThread.h"
#include "shell/PluginHost.h"
#include "shell/ShellViewController.h"

#include <glib.h>
#include <chrono>
#include <cstdio>

int main() {
    ShellConfig config;
    config.name = "Bench";
    config.identifier = "bench";
    config.plugins = {{"Bench", "BenchPlugin", false}};
    size_t scriptBytes = 0;
    auto bridge = std::make_shared<WebScriptBridge>([&](const std::string& script) { scriptBytes += script.size(); });
    auto controller = std::make_shared<ShellViewController>();
    PluginHost host(config, bridge, controller);

    constexpr int kCalls = 200000, kBatch = 100;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        host.handleMessage("doc:p." + std::to_string(i) + ":{\"service\":\"Bench\",\"action\":\"echo\",\"args\":[" +
                           std::to_string(i) + "]}");
        if (i % kBatch == kBatch - 1) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kCalls;
    std::printf("native side per call: %.2f us (%d calls, %zu bytes of reply script)\n", us, kCalls, scriptBytes);
    return 0;
}
