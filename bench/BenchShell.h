#pragma once

#include "shell/PluginHost.h"
#include "shell/ShellViewController.h"

#include <functional>
#include <memory>
#include <string>

// The shell the native benchmarks drive, without an engine: BenchPlugin under the service
// "Bench", and a bridge that hands its scripts to the given sink.
inline ShellConfig benchConfig() {
    ShellConfig config;
    config.name = "Bench";
    config.identifier = "bench";
    config.plugins = {{"Bench", "BenchPlugin", false}};
    return config;
}

struct BenchShell {
    explicit BenchShell(std::function<void(const std::string&)> scripts)
        : bridge(std::make_shared<WebScriptBridge>(std::move(scripts))), host(benchConfig(), bridge, controller) {}

    std::shared_ptr<WebScriptBridge> bridge;
    std::shared_ptr<ShellViewController> controller = std::make_shared<ShellViewController>();
    PluginHost host;
};
