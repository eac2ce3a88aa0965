// The trivial actions the bridge benchmarks call: echo answers with its first argument, drop
// answers with nothing, as the application's own plugins do.
#include "shell/NativePlugin.h"

class BenchPlugin : public NativePlugin {
public:
    void echo(const PluginCommandRef& command) {
        bridge()->sendResult({ResultStatus::Ok, command->args().at(0), false}, command->replyId());
    }
    void drop(const PluginCommandRef& command) { bridge()->sendResult(PluginResult::ok(), command->replyId()); }
};

SHELL_PLUGIN(BenchPlugin, {"echo", &BenchPlugin::echo}, {"drop", &BenchPlugin::drop});
