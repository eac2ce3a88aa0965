#include "DidomiPlugin.h"

#include "consent/ConsentSdk.h"
#include "foundation/NSClassRegistry.h"
#include "foundation/NSException.h"
#include "foundation/NSLog.h"
#include "shell/ShellViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

// clang-format off
SHELL_PLUGIN(DidomiPlugin,
             {"initialize", &DidomiPlugin::initialize},
             {"showNotice", &DidomiPlugin::showNotice},
             {"showPreferences", &DidomiPlugin::showPreferences},
             {"hideNotice", &DidomiPlugin::hideNotice},
             {"getUserConsent", &DidomiPlugin::getUserConsent},
             {"shouldUserStatusBeCollected", &DidomiPlugin::shouldUserStatusBeCollected},
             {"setupUI", &DidomiPlugin::setupUI},
             {"setUserDisagreeToAll", &DidomiPlugin::setUserDisagreeToAll},
             {"setUserAgreeToAll", &DidomiPlugin::setUserAgreeToAll});
// clang-format on

void DidomiPlugin::initialize(const PluginCommandRef& command) {
    // Outside the guard: the guard answers for starting the client only; a failure to hand over
    // the UI container goes on to the shell that called the action.
    setupUI(command);
    try {
        const nlohmann::json& apiKey = command->args().at(0);
        const nlohmann::json& noticeId = command->args().at(1);
        auto sdk = ConsentSdk::sharedSdk();
        // The callback keeps this plugin and the command alive for as long as the client holds it;
        // it may run on any thread, and sendResult may be called from any thread.
        auto self = std::static_pointer_cast<DidomiPlugin>(shared_from_this());
        sdk->onReady([self, command] {
            NSLog("Didomi Initialized Successfully");
            self->bridge()->sendResult(PluginResult::ok(), command->replyId());
        });
        sdk->initializeSdk(ConsentInitParams{
            .apiKey = apiKey,
            .localConfigurationPath = std::nullopt,
            .remoteConfigurationUrl = std::nullopt,
            .providerId = std::nullopt,
            .disableRemoteConfig = false,
            .languageCode = std::nullopt,
            .noticeId = noticeId,
        });
    } catch (const NSException&) {
        // The page learns only that starting failed. The reason stays out of the log, as it may
        // quote the service key.
        NSLog("error: initialize error");
        bridge()->sendResult(PluginResult::error("Didomi error"), command->replyId());
    }
}

void DidomiPlugin::showNotice(const PluginCommandRef& command) {
    ConsentSdk::sharedSdk()->presentNotice();
    bridge()->sendResult(PluginResult::ok(), command->replyId());
}

void DidomiPlugin::showPreferences(const PluginCommandRef& command) {
    auto sdk = ConsentSdk::sharedSdk();
    // Whatever window is key right now hosts the screen, which need not be the plugin's own.
    auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    std::shared_ptr<UIViewController> controller = keyWindow ? keyWindow->rootViewController() : nullptr;
    sdk->presentPreferences(controller, 0);
    bridge()->sendResult(PluginResult::ok(), command->replyId());
}

void DidomiPlugin::hideNotice(const PluginCommandRef& command) {
    ConsentSdk::sharedSdk()->dismissNotice();
    bridge()->sendResult(PluginResult::ok(), command->replyId());
}

void DidomiPlugin::getUserConsent(const PluginCommandRef& command) {
    bool agreed = ConsentSdk::sharedSdk()->enabledPurposeIds().count("select_personalized_ads") != 0;
    bridge()->sendResult(PluginResult::ok(agreed ? "true" : "false"), command->replyId());
}

void DidomiPlugin::shouldUserStatusBeCollected(const PluginCommandRef& command) {
    bool collect = ConsentSdk::sharedSdk()->shouldCollectUserStatus();
    bridge()->sendResult(PluginResult::ok(collect ? "true" : "false"), command->replyId());
}

void DidomiPlugin::setupUI(const PluginCommandRef& /*command*/) {
    auto sdk = ConsentSdk::sharedSdk();
    std::shared_ptr<ShellViewController> host = hostController();
    sdk->setUiContainer(host);
}

void DidomiPlugin::setUserDisagreeToAll(const PluginCommandRef& command) {
    ConsentSdk::sharedSdk()->disagreeToAll();
    bridge()->sendResult(PluginResult::ok(), command->replyId());
}

void DidomiPlugin::setUserAgreeToAll(const PluginCommandRef& command) {
    ConsentSdk::sharedSdk()->agreeToAll();
    bridge()->sendResult(PluginResult::ok(), command->replyId());
}
