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
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? readable.get() : name;
}
}  // namespace

PluginHost::PluginHost(ShellConfig config, std::shared_ptr<WebScriptBridge> bridge,
                       std::weak_ptr<ShellViewController> host)
    : config_(std::move(config)), bridge_(std::move(bridge)), host_(std::move(host)) {}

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
    auto plugin = std::dynamic_pointer_cast<NativePlugin>(NSClassRegistry::shared().create(className));
    if (!plugin) {
        NSLog("Bridge: class \"%@\" is not a registered plugin", className);
        return nullptr;
    }
    plugin->attachToShell(bridge_, host_);
    plugins_[className] = plugin;
    plugin->onPluginInit();
    return plugin;
}

void PluginHost::fail(const std::string& replyId, ResultStatus status, const std::string& why) {
    bridge_->sendResult(PluginResult{status, nlohmann::json(why), false}, replyId);
}

void PluginHost::handleMessage(std::string_view message) {
    DecodedMessage decoded = decodeBridgeMessage(message);
    if (!decoded.call) {
        NSLog("Bridge: refused a message from the page: %@", decoded.error);
        if (decoded.token) {
            fail(bridge_->replyIdFor(*decoded.token),
                 decoded.tooLarge ? ResultStatus::MessageTooLarge : ResultStatus::MalformedMessage,
                 "Refused: " + decoded.error);
        }
        return;
    }
    BridgeCall& call = *decoded.call;
    // Names come from the page: in the log they must not pass for lines of their own.
    const std::string service = nslog::printable(call.service);
    const std::string actionName = nslog::printable(call.action);
    const std::string replyId = bridge_->replyIdFor(call.token);
    const PluginEntry* entry = config_.pluginForService(call.service);
    if (!entry) {
        NSLog("Bridge: unknown service \"%@\" (action \"%@\")", service, actionName);
        fail(replyId, ResultStatus::UnknownService, "Unknown service: " + call.service);
        return;
    }
    const PluginAction* action = PluginActions::shared().find(entry->className, call.action);
    if (!action) {
        NSLog("Bridge: service \"%@\" has no action \"%@\"", service, actionName);
        fail(replyId, ResultStatus::UnknownAction, "Unknown action: " + call.service + "." + call.action);
        return;
    }
    auto plugin = pluginForClass(entry->className);
    if (!plugin) {
        fail(replyId, ResultStatus::UnknownService, "Service unavailable: " + call.service);
        return;
    }
    auto command = std::make_shared<PluginCommand>(replyId, PluginArguments(std::move(call.args)));
    // An exception that leaves an action stops here: the host keeps running, and the call is
    // answered only if the plugin did so itself.
    try {
        (*action)(*plugin, command);
    } catch (const NSException& e) {
        NSLog("Bridge: %@.%@ raised %@: %@", service, actionName, e.name(), e.reason());
    } catch (const std::exception& e) {
        NSLog("Bridge: %@.%@ raised %@: %@", service, actionName, demangled(typeid(e).name()), e.what());
    } catch (...) {
        NSLog("Bridge: %@.%@ raised an unknown exception", service, actionName);
    }
}
