#pragma once

#include "foundation/NSClassRegistry.h"
#include "foundation/NSObject.h"
#include "shell/PluginCommand.h"
#include "shell/ScriptBridge.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

class ShellViewController;

// The base of every script-callable plugin. The shell sets bridge and hostController before it
// runs onPluginInit, once, right after creating the plugin.
class NativePlugin : public NSObject {
public:
    std::shared_ptr<ScriptBridge> bridge() const { return bridge_; }
    // The controller the shell registered the plugin with; null once that controller is gone.
    std::shared_ptr<ShellViewController> hostController() const { return hostController_.lock(); }

    virtual void onPluginInit() {}

    void attachToShell(std::shared_ptr<ScriptBridge> bridge, std::weak_ptr<ShellViewController> hostController) {
        bridge_ = std::move(bridge);
        hostController_ = std::move(hostController);
    }

private:
    std::shared_ptr<ScriptBridge> bridge_;
    std::weak_ptr<ShellViewController> hostController_;
};

using PluginCommandRef = std::shared_ptr<PluginCommand>;
using PluginAction = std::function<void(NativePlugin&, const PluginCommandRef&)>;

// The actions of each plugin class, by class name and action name.
class PluginActions {
public:
    static PluginActions& shared();

    template <class P>
    bool add(const std::string& className,
             std::initializer_list<std::pair<const char*, void (P::*)(const PluginCommandRef&)>> actions) {
        std::map<std::string, PluginAction> table;
        for (const auto& entry : actions) {
            auto method = entry.second;
            table[entry.first] = [method](NativePlugin& plugin, const PluginCommandRef& command) {
                (static_cast<P&>(plugin).*method)(command);
            };
        }
        return add(className, std::move(table));
    }
    bool add(const std::string& className, std::map<std::string, PluginAction> table);

    bool hasClass(const std::string& className) const;
    // Null when the class has no action of that name.
    const PluginAction* find(const std::string& className, const std::string& action) const;

private:
    std::map<std::string, std::map<std::string, PluginAction>> classes_;
};

// Registers a plugin class under its own name with its actions, each a member function named
// after the action: SHELL_PLUGIN(Echo, {"echo", &Echo::echo}, ...).
#define SHELL_PLUGIN(Class, ...)                                   \
    NS_REGISTER_CLASS(Class);                                      \
    [[maybe_unused]] static const bool Class##_actionsRegistered = \
        ::PluginActions::shared().add<Class>(#Class, {__VA_ARGS__})
