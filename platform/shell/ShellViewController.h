#pragma once

#include "shell/PluginHost.h"
#include "shell/ShellConfig.h"
#include "shell/ShellContext.h"
#include "uikit/UIViewController.h"
#include "webview/WebView.h"

#include <memory>
#include <optional>

// The shell's root view controller: owns the web view, the plugins and the launch cover.
class ShellViewController : public UIViewController, public WebViewDelegate {
public:
    // What the start sequence runs on; the application delegate hands it over before the
    // view loads.
    void setShellContext(std::shared_ptr<const ShellContext> context) { context_ = std::move(context); }

    // Runs the shell's start sequence on the context: takes its configuration (shell.json, read
    // and checked at launch), creates the launch cover (transparent, above the web view) and the
    // hidden web view, creates the start-up plugins and requests the start page. Without a
    // context there is nothing to run: that is logged and ends the application.
    void viewDidLoad() override;

    // Null until the view has loaded.
    std::shared_ptr<UIView> launchCover() const { return launchCover_; }
    std::shared_ptr<WebView> webView() const { return webView_; }
    const ShellConfig* config() const { return context_ ? &context_->bundle.config : nullptr; }
    PluginHost* pluginHost() const { return plugins_.get(); }

    void webViewDidCommitNavigation(WebView&) override;
    void webViewDidFinishLoad(WebView&, const std::string& uri) override;
    void webViewDidFailLoad(WebView&, const std::string& uri, const std::string& reason) override;
    void webViewDidReceiveBridgeMessage(WebView&, std::string_view message,
                                        std::unique_ptr<BridgeMessageReply> reply) override;

private:
    std::shared_ptr<const ShellContext> context_;
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<UIView> launchCover_;
    std::unique_ptr<PluginHost> plugins_;
};
