#pragma once

#include "shell/ArgumentBudget.h"
#include "shell/CallBounds.h"
#include "shell/NativePlugin.h"
#include "shell/ShellConfig.h"
#include "shell/WebScriptBridge.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class ShellViewController;

// Creates the plugins the configuration names (one instance per class, kept for the life of
// the application) and dispatches the page's calls to their actions.
class PluginHost {
public:
    PluginHost(ShellConfig config, std::shared_ptr<WebScriptBridge> bridge, std::weak_ptr<ShellViewController> host,
               CallBounds bounds = {});

    void createStartupPlugins();
    // A message as the page's bridge posted it, with the engine's way back to the poster when
    // there is one; answered with a failure when it cannot be run.
    void handleMessage(std::string_view message, std::unique_ptr<BridgeMessageReply> reply = nullptr);

    // The one instance of the class, created (and initialised) on first use; null when the
    // class is not a registered plugin.
    std::shared_ptr<NativePlugin> pluginForClass(const std::string& className);
    std::shared_ptr<NativePlugin> existingPlugin(const std::string& className) const;

    const std::shared_ptr<WebScriptBridge>& bridge() const { return bridge_; }
    const ArgumentBudget& budget() const { return *budget_; }

private:
    void fail(const std::string& replyId, ResultStatus status, const std::string& why);
    void refuse(const std::string& replyId, ResultStatus status, const std::string& why);
    void dispatch(std::string_view message, std::unique_ptr<BridgeMessageReply> reply);

    ShellConfig config_;
    std::shared_ptr<WebScriptBridge> bridge_;
    std::weak_ptr<ShellViewController> host_;
    CallBounds bounds_;
    std::shared_ptr<ArgumentBudget> budget_;
    std::map<std::string, std::shared_ptr<NativePlugin>> plugins_;
};
