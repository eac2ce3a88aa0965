/*
 * Runs the game's page and passes its messages to the plugins. Loading the view builds the web
 * view, the cover above it and the plugin host, then requests the start page. From then on the web
 * view calls back: a commit makes replies to the earlier page stale, a finished load reveals the
 * page and may fade the cover, and page messages go to the plugin host.
 */
#include "shell/ShellViewController.h"

#include "foundation/NSLog.h"
#include "shell/BridgeScripts.h"
#include "uikit/UIApplication.h"
#include "webview/AppScheme.h"

#include <filesystem>

void ShellViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (!context_) {
        NSLog("Shell: the root controller was given no bundle to run; the application ends");
        UIApplication::sharedApplication()->terminate(2);
        return;
    }
    const ShellBundle& bundle = context_->bundle;
    const ShellConfig& config = bundle.config;

    WebViewConfiguration web;
    web.contentRoot = bundle.contentRoot();
    web.logConsoleMessages = config.preferences.logConsoleMessages;
    web.pageWorldScript = bridgescripts::pageWorld();
    web.bridgeWorldScript = bridgescripts::bridgeWorld();
    webView_ = context_->makeWebView(web);
    // Taking shared_from_this means a shared_ptr must already own the controller when its view
    // loads.
    webView_->setDelegate(std::static_pointer_cast<ShellViewController>(shared_from_this()));
    webView_->setHidden(true);  // until a page has loaded
    view()->addSubview(webView_);

    const auto launchImage = bundle.launchImage();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(launchImage, ec))
        NSLog("Launch screen %@ is missing; the cover is plain", launchImage.string());
    launchCover_ = std::make_shared<UIImageView>(launchImage);
    launchCover_->setAlpha(0.0);
    view()->addSubview(launchCover_);

    // The bridge's closure holds the web view weakly, so a bridge that outlives it neither keeps
    // it alive nor runs a script in it: such replies are dropped.
    std::weak_ptr<WebView> weakView = webView_;
    auto bridge = std::make_shared<WebScriptBridge>([weakView](const std::string& script) {
        if (auto view = weakView.lock()) view->evaluateInBridgeWorld(script);
    });
    plugins_ =
        std::make_unique<PluginHost>(config, bridge, std::static_pointer_cast<ShellViewController>(shared_from_this()));
    // Start-up plugins are created before the page is requested, so the page's first call finds
    // the host in place.
    plugins_->createStartupPlugins();

    webView_->loadURL(bundle.startURL);
}

void ShellViewController::webViewDidCommitNavigation(WebView&) {
    if (plugins_) plugins_->bridge()->pageDidChange();
}

void ShellViewController::webViewDidFinishLoad(WebView&, const std::string& uri) {
    NSLog("Loaded %@", nslog::printable(uri));
    webView_->setHidden(false);
    // The game is played from the keyboard as well as the mouse, from its first frame.
    webView_->becomeFirstResponder();
    if (!context_ || !launchCover_) return;
    auto fade = launchCoverFadeFor(context_->bundle.config.preferences);
    if (!fade) return;
    // Only once the page is on screen: loading can finish before anything is drawn, and the
    // cover must not fade onto a blank view.
    webView_->whenPageHasDrawn([cover = std::weak_ptr<UIView>(launchCover_), fade = *fade] {
        auto view = cover.lock();
        if (!view) return;
        NSLog("The page is drawn; the launch cover fades out");
        view->animateAlpha(0.0, fade.delay, fade.duration, [] { NSLog("Launch cover hidden"); });
    });
}

void ShellViewController::webViewDidFailLoad(WebView&, const std::string& uri, const std::string& reason) {
    NSLog("The page %@ could not be loaded: %@", nslog::printable(uri), reason);
}

void ShellViewController::webViewDidReceiveBridgeMessage(WebView&, std::string_view message,
                                                         std::unique_ptr<BridgeMessageReply> reply) {
    if (plugins_) plugins_->handleMessage(message, std::move(reply));
}
