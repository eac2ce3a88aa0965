#pragma once

#include "shell/NativePlugin.h"
#include "shell/ShellConfig.h"
#include "shell/WebScriptBridge.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class ShellViewController;

// Creates the plugins the configuration names (one instance per class, kept for the life of
// the application) and dispatches the page's calls to their actions.
class PluginHost {
public:
    PluginHost(ShellConfig config, std::shared_ptr<WebScriptBridge> bridge, std::weak_ptr<ShellViewController> host);

    void createStartupPlugins();
    // A message as the page's bridge posted it; answered with a failure when it cannot be run.
    void handleMessage(std::string_view message);

    // The one instance of the class, created (and initialised) on first use; null when the
    // class is not a registered plugin.
    std::shared_ptr<NativePlugin> pluginForClass(const std::string& className);
    std::shared_ptr<NativePlugin> existingPlugin(const std::string& className) const;

    const std::shared_ptr<WebScriptBridge>& bridge() const { return bridge_; }

private:
    void fail(const std::string& replyId, ResultStatus status, const std::string& why);

    ShellConfig config_;
    std::shared_ptr<WebScriptBridge> bridge_;
    std::weak_ptr<ShellViewController> host_;
    std::map<std::string, std::shared_ptr<NativePlugin>> plugins_;
};
