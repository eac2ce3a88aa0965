/*
 * Turns messages from the page into calls on plugins. handleMessage runs dispatch inside the
 * bridge's deliverAfter; dispatch opens the envelope, takes a share of the budget, decodes the
 * call, finds its service and action and runs the action with a PluginCommand. A step that fails
 * answers the page through fail or refuse and ends the call, except that a message without an
 * address can only be logged. The command owns the budget share, which therefore lasts as long as
 * a plugin keeps the command.
 */
#include "shell/PluginHost.h"

#include "foundation/NSClassRegistry.h"
#include "foundation/NSLog.h"
#include "shell/BridgeMessage.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {
// "std::runtime_error" rather than the compiler's mangled name, for the log.
std::string demangled(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must go back through std::free. On
    // failure the raw name is returned instead.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? readable.get() : name;
}

// What a dispatched call holds while its command lives: its share of the budget, and, once the
// command is freed, the bridge's word that no reply can come through the command any more.
class WaitingCall final : public CallLease {
public:
    WaitingCall(std::unique_ptr<ArgumentBudget::Lease> bytes, std::weak_ptr<WebScriptBridge> bridge,
                std::string replyId)
        : bytes_(std::move(bytes)), bridge_(std::move(bridge)), replyId_(std::move(replyId)) {}
    // The bridge is held weakly, so a command that outlives it ends quietly. The body runs before
    // the members are destroyed: the bridge hears of the end first, then bytes_ is let go.
    ~WaitingCall() override {
        if (auto bridge = bridge_.lock()) bridge->callDidEnd(replyId_);
    }

private:
    std::unique_ptr<ArgumentBudget::Lease> bytes_;
    std::weak_ptr<WebScriptBridge> bridge_;
    std::string replyId_;
};

}  // namespace

PluginHost::PluginHost(ShellConfig config, std::shared_ptr<WebScriptBridge> bridge,
                       std::weak_ptr<ShellViewController> host, CallBounds bounds)
    : config_(std::move(config)),
      bridge_(std::move(bridge)),
      host_(std::move(host)),
      bounds_(bounds),
      budget_(std::make_shared<ArgumentBudget>(bounds.waitingBytes)) {}

// Entries without onStart get their plugin on the first call. Two services mapped to one class
// share its instance, so the second entry creates nothing.
void PluginHost::createStartupPlugins() {
    for (const auto& entry : config_.plugins) {
        if (entry.onStart) pluginForClass(entry.className);
    }
}

std::shared_ptr<NativePlugin> PluginHost::existingPlugin(const std::string& className) const {
    auto it = plugins_.find(className);
    return it == plugins_.end() ? nullptr : it->second;
}

std::shared_ptr<NativePlugin> PluginHost::pluginForClass(const std::string& className) {
    if (auto existing = existingPlugin(className)) return existing;
    // The cast gives null for a registered class that does not derive from NativePlugin, too.
    auto plugin = std::dynamic_pointer_cast<NativePlugin>(NSClassRegistry::shared().create(className));
    if (!plugin) {
        NSLog("Bridge: class \"%@\" is not a registered plugin", className);
        return nullptr;
    }
    plugin->attachToShell(bridge_, host_);
    // Stored before onPluginInit runs: a plugin that asks for its own class from there gets this
    // instance, not a second one whose init would ask again.
    plugins_[className] = plugin;
    plugin->onPluginInit();
    return plugin;
}

void PluginHost::fail(const std::string& replyId, ResultStatus status, const std::string& why) {
    bridge_->sendResult(PluginResult{status, nlohmann::json(why), false}, replyId);
}

void PluginHost::refuse(const std::string& replyId, ResultStatus status, const std::string& why) {
    NSLog("Bridge: refused a message from the page: %@", why);
    fail(replyId, status, "Refused: " + why);
}

void PluginHost::handleMessage(std::string_view message, std::unique_ptr<BridgeMessageReply> reply) {
    // The lambda holds message and reply by reference, so it has to run before deliverAfter
    // returns, and only once, as it moves the reply away.
    bridge_->deliverAfter([&] { dispatch(message, std::move(reply)); });
}

void PluginHost::dispatch(std::string_view message, std::unique_ptr<BridgeMessageReply> reply) {
    BridgeEnvelope envelope = openBridgeMessage(message, bounds_.message);
    if (!envelope.address) {
        NSLog("Bridge: refused a message from the page: %@", envelope.why);
        return;
    }
    const std::string replyId = bridge_->replyIdFor(*envelope.address);
    // Handed over before the checks that can refuse the call, because fail and refuse know the
    // call by its replyId alone.
    bridge_->holdReply(replyId, std::move(reply));
    if (envelope.refusal) {
        refuse(replyId, *envelope.refusal, envelope.why);
        return;
    }
    // Weighed before it is decoded, so that a call past the bound costs the window next to nothing.
    const size_t weight = envelope.heldBytes + bounds_.bytesPerCall;
    // A body weighed at 3000 bytes takes 3000 + 1024 = 4024 under the default bounds. Until the
    // command takes the lease over, it belongs to this function, so the early returns below let it
    // go.
    auto bytes = budget_->take(weight);
    if (!bytes) {
        refuse(replyId, ResultStatus::WaitingLimitReached,
               "the calls waiting for replies hold " + std::to_string(budget_->held()) + " bytes, and this one's " +
                   std::to_string(weight) + " more would pass the limit of " + std::to_string(budget_->limit()));
        return;
    }
    auto decoded = decodeBridgeCall(envelope.body);
    if (!decoded) {
        refuse(replyId, ResultStatus::MalformedMessage, decoded.message());
        return;
    }
    BridgeCall& call = *decoded;
    // Names come from the page: in the log they must not pass for lines of their own.
    auto service = [&] { return nslog::printable(call.service); };
    auto actionName = [&] { return nslog::printable(call.action); };
    const PluginEntry* entry = config_.pluginForService(call.service);
    if (!entry) {
        NSLog("Bridge: unknown service \"%@\" (action \"%@\")", service(), actionName());
        fail(replyId, ResultStatus::UnknownService, "Unknown service: " + call.service);
        return;
    }
    // Looked up before the plugin is fetched, so a call with an unknown action does not create the
    // plugin.
    const PluginAction* action = PluginActions::shared().find(entry->className, call.action);
    if (!action) {
        NSLog("Bridge: service \"%@\" has no action \"%@\"", service(), actionName());
        fail(replyId, ResultStatus::UnknownAction, "Unknown action: " + call.service + "." + call.action);
        return;
    }
    auto plugin = pluginForClass(entry->className);
    if (!plugin) {
        fail(replyId, ResultStatus::UnknownService, "Service unavailable: " + call.service);
        return;
    }
    // An action that answers later keeps this pointer, and the call goes on counting against the
    // budget; otherwise the command is freed when dispatch returns. Only the arguments are moved
    // out of call, as the log lines below still read its names.
    auto command = std::make_shared<PluginCommand>(replyId, PluginArguments(std::move(call.args)),
                                                   std::make_unique<WaitingCall>(std::move(bytes), bridge_, replyId));
    // An exception that leaves an action stops here: the host keeps running, and the call is
    // answered only if the plugin did so itself.
    try {
        (*action)(*plugin, command);
    } catch (const NSException& e) {
        NSLog("Bridge: %@.%@ raised %@: %@", service(), actionName(), e.name(), e.reason());
    } catch (const std::exception& e) {
        NSLog("Bridge: %@.%@ raised %@: %@", service(), actionName(), demangled(typeid(e).name()), e.what());
    } catch (...) {
        NSLog("Bridge: %@.%@ raised an unknown exception", service(), actionName());
    }
}
