/*
 * Loads what an application's bundle asks for and then puts the desktop implementations behind the
 * process-wide service points. Opening comes first and hands a faulty bundle back as an error;
 * installing takes the opened bundle and returns the context the shell runs on. The application's
 * identifier selects the folders for state, web data and cache, so changing it leaves earlier data
 * behind.
 */
#include "desktop/DesktopServices.h"

#include "consent/ConsentClient.h"
#include "consent/gtk/GtkConsentUi.h"
#include "foundation/StateFile.h"
#include "shell/NativePlugin.h"
#include "uikit/gtk/GtkWidgetPeer.h"
#include "usernotifications/DesktopNotificationCenter.h"
#include "usernotifications/gtk/GtkPermissionPrompt.h"
#include "webview/webkit/EngineWebView.h"

#include <glib.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* kConsentPluginClass = "DidomiPlugin";
}  // namespace

Result<DesktopBundle> DesktopBundle::open(const fs::path& resourcePath) {
    auto shell =
        ShellBundle::open(resourcePath, [](const std::string& name) { return PluginActions::shared().hasClass(name); });
    if (!shell) return shell.error();
    DesktopBundle bundle{std::move(*shell), std::nullopt};
    // The consent file is read only when a plugin entry names the consent class; otherwise
    // `consent` stays empty and a missing file is no error. One match is enough, so several
    // services mapped to that class still load it once.
    for (const auto& entry : bundle.shell.config.plugins) {
        if (entry.className != kConsentPluginClass) continue;
        auto consent = ConsentConfig::load(resourcePath / "consent.json");
        if (!consent) return consent.error();
        bundle.consent = std::move(*consent);
        break;
    }
    return bundle;
}

std::shared_ptr<const ShellContext> installDesktopServices(GtkApplication* application, const DesktopBundle& bundle) {
    const ShellConfig& config = bundle.shell.config;
    const fs::path stateFolder = StateFile::folderFor(config.identifier);

    UIKitBackend::install(makeGtkUIKitBackend(application, config.name));

    // Installed even when the bundle has no consent configuration; the client is then handed the
    // empty optional.
    ConsentSdk::replaceSharedSdk(std::make_shared<ConsentClient>(ConsentClient::Options{
        .configuration = bundle.consent,
        .choicePath = stateFolder / "consent-choice.json",
        .ui = makeGtkConsentUi(),
    }));

    // Its state file lies beside the consent choice, in the same folder of this application.
    UNUserNotificationCenter::setCurrentNotificationCenter(
        std::make_shared<DesktopNotificationCenter>(StateFile(stateFolder / DesktopNotificationCenter::stateFileName),
                                                    config.name, std::make_unique<GtkPermissionPrompt>()));

    // Web data of this game only: every bundle has the same origin, so the engine's shared
    // folders would let one game read what another stored.
    auto makeWebView = makeEngineWebViewFactory({
        .dataDirectory = fs::path(g_get_user_data_dir()) / config.identifier,
        .cacheDirectory = fs::path(g_get_user_cache_dir()) / config.identifier,
    });
    return std::make_shared<const ShellContext>(ShellContext{bundle.shell, std::move(makeWebView)});
}
