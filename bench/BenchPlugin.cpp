// The trivial action the bridge benchmarks call: it answers with its first argument.
#include "shell/NativePlugin.h"

class BenchPlugin : public NativePlugin {
public:
    void echo(const PluginCommandRef& command) {
        bridge()->sendResult({ResultStatus::Ok, command->args().at(0), false}, command->replyId());
    }
};

SHELL_PLUGIN(BenchPlugin, {"echo", &BenchPlugin::echo});
