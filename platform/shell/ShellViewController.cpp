#include "ShellViewController.h"

#include "AppScheme.h"
#include "BridgeScripts.h"
#include "NSBundle.h"
#include "NSLog.h"
#include "UIApplication.h"

#include <filesystem>

void ShellViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    NSBundle& bundle = NSBundle::mainBundle();
    try {
        config_ = ShellConfig::load(bundle.pathForResource("shell.json"),
                                    [](const std::string& name) { return PluginActions::shared().hasClass(name); });
    } catch (const ShellConfigError& e) {
        NSLog("%@", e.what());
        UIApplication::sharedApplication()->terminate(2);
        return;
    }
    bundle.setIdentity(config_->identifier, config_->name);

    WebViewConfiguration web;
    web.contentRoot = bundle.pathForResource("www");
    web.logConsoleMessages = config_->preferences.logConsoleMessages;
    web.pageWorldScript = bridgescripts::pageWorld();
    web.bridgeWorldScript = bridgescripts::bridgeWorld();
    webView_ = WebView::make(web);
    webView_->setDelegate(this);
    webView_->setHidden(true);  // until a page has loaded
    view()->addSubview(webView_);

    auto launchImage = bundle.pathForResource(config_->launchScreen);
    if (!std::filesystem::exists(launchImage))
        NSLog("Launch screen %@ is missing; the cover is blank", launchImage.string());
    launchCover_ = std::make_shared<UIImageView>(launchImage);
    launchCover_->setAlpha(0.0);
    view()->addSubview(launchCover_);

    std::weak_ptr<WebView> weakView = webView_;
    auto bridge = std::make_shared<WebScriptBridge>([weakView](const std::string& script) {
        if (auto view = weakView.lock()) view->evaluateInBridgeWorld(script);
    });
    plugins_ = std::make_unique<PluginHost>(*config_, bridge,
                                            std::static_pointer_cast<ShellViewController>(shared_from_this()));
    plugins_->createStartupPlugins();

    webView_->loadURL(appscheme::urlForPage(config_->startPage));
}

ShellViewController::~ShellViewController() {
    // The web view may outlive its controller inside the view hierarchy; it must not call back.
    if (webView_) webView_->setDelegate(nullptr);
}

void ShellViewController::webViewDidCommitNavigation(WebView&) {
    if (plugins_) plugins_->bridge()->pageDidChange();
}

void ShellViewController::webViewDidFinishLoad(WebView&, const std::string& uri) {
    NSLog("Loaded %@", uri);
    webView_->setHidden(false);
    if (!config_ || !launchCover_) return;
    if (auto fade = launchCoverFadeFor(config_->preferences))
        launchCover_->animateAlpha(0.0, fade->delay, fade->duration, [] { NSLog("Launch cover hidden"); });
}

void ShellViewController::webViewDidFailLoad(WebView&, const std::string& uri, const std::string& reason) {
    NSLog("The page %@ could not be loaded: %@", uri, reason);
}

void ShellViewController::webViewDidReceiveBridgeMessage(WebView&, std::string message) {
    if (plugins_) plugins_->handleMessage(message);
}
