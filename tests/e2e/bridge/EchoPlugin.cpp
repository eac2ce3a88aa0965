// A plugin that exists only in the tests: it answers the page in every way a plugin can.
#include "foundation/NSLog.h"
#include "shell/NativePlugin.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

class EchoPlugin : public NativePlugin {
public:
    // Ok with the arguments, as one array.
    void echo(const PluginCommandRef& command) {
        bridge()->sendResult({ResultStatus::Ok, command->args().values(), false}, command->replyId());
    }
    // Ok with the first argument alone.
    void echoFirst(const PluginCommandRef& command) {
        bridge()->sendResult({ResultStatus::Ok, command->args().at(0), false}, command->replyId());
    }
    void nothing(const PluginCommandRef& command) { bridge()->sendResult(PluginResult::ok(), command->replyId()); }
    void fail(const PluginCommandRef& command) {
        bridge()->sendResult(PluginResult::error(command->args().at(0).get<std::string>()), command->replyId());
    }
    // args[0] replies kept open, a last one, and one more that must never arrive.
    void stream(const PluginCommandRef& command) {
        const int count = command->args().at(0).get<int>();
        for (int i = 0; i < count; ++i) bridge()->sendResult({ResultStatus::Ok, i, true}, command->replyId());
        bridge()->sendResult({ResultStatus::Ok, "last", false}, command->replyId());
        bridge()->sendResult({ResultStatus::Ok, "after the last", false}, command->replyId());
    }
    // Answers from another thread after args[0] milliseconds.
    void later(const PluginCommandRef& command) {
        auto self = std::static_pointer_cast<EchoPlugin>(shared_from_this());
        std::thread([self, command] {
            std::this_thread::sleep_for(std::chrono::milliseconds(command->args().at(0).get<int>()));
            self->bridge()->sendResult(PluginResult::ok("late"), command->replyId());
        }).detach();
    }
    // Keeps the call open: relay speaks on it.
    void listen(const PluginCommandRef& command) { listener_ = command; }
    // From a thread of its own (args[0] true) or from the action, one thread's kept-open reply to
    // the listening call, the last reply to this one, and one more kept-open reply to the listener.
    void relay(const PluginCommandRef& command) {
        auto send = [listener = listener_, command](std::shared_ptr<ScriptBridge> bridge) {
            const std::string n = command->args().at(1).dump();
            if (listener) bridge->sendResult({ResultStatus::Ok, "before " + n, true}, listener->replyId());
            bridge->sendResult({ResultStatus::Ok, n, false}, command->replyId());
            if (listener) bridge->sendResult({ResultStatus::Ok, "after " + n, true}, listener->replyId());
        };
        if (command->args().at(0).get<bool>())
            std::thread(send, bridge()).detach();
        else
            send(bridge());
    }
    // Leaves a trace in the log, so a test can tell which senders reached a plugin.
    void mark(const PluginCommandRef& command) {
        NSLog("Echo mark: %@", command->args().at(0).dump());
        bridge()->sendResult(PluginResult::ok(), command->replyId());
    }
    void raise(const PluginCommandRef& command) { (void)command->args().at(99); }
    // Notes which page made the call.
    void note(const PluginCommandRef& command) {
        auto [generation, document] = pageOf(command->replyId());
        documentsOf_[generation].insert(document);
        bridge()->sendResult(PluginResult::ok(), command->replyId());
    }
    // How many documents other than the caller's made calls the host ran as the current page's.
    void strays(const PluginCommandRef& command) {
        auto [generation, own] = pageOf(command->replyId());
        int others = 0;
        for (const auto& document : documentsOf_[generation]) others += document != own;
        bridge()->sendResult({ResultStatus::Ok, others, false}, command->replyId());
    }

private:
    // A reply id reads "<page generation>:<document>:<token>".
    static std::pair<std::string, std::string> pageOf(const std::string& replyId) {
        const size_t generationEnds = replyId.find(':');
        const size_t documentEnds = replyId.find(':', generationEnds + 1);
        return {replyId.substr(0, generationEnds),
                replyId.substr(generationEnds + 1, documentEnds - generationEnds - 1)};
    }

    PluginCommandRef listener_;
    std::map<std::string, std::set<std::string>> documentsOf_;  // by page generation
};

SHELL_PLUGIN(EchoPlugin, {"echo", &EchoPlugin::echo}, {"echoFirst", &EchoPlugin::echoFirst},
             {"nothing", &EchoPlugin::nothing}, {"fail", &EchoPlugin::fail}, {"stream", &EchoPlugin::stream},
             {"later", &EchoPlugin::later}, {"mark", &EchoPlugin::mark}, {"raise", &EchoPlugin::raise},
             {"listen", &EchoPlugin::listen}, {"relay", &EchoPlugin::relay}, {"note", &EchoPlugin::note},
             {"strays", &EchoPlugin::strays});
