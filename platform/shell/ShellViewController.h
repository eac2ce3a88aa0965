#pragma once

#include "PluginHost.h"
#include "ShellConfig.h"
#include "UIViewController.h"
#include "WebView.h"

#include <memory>
#include <optional>

// The shell's root view controller: owns the web view, the plugins and the launch cover.
class ShellViewController : public UIViewController, public WebViewDelegate {
public:
    // Runs the shell's start sequence: reads shell.json, creates the launch cover (transparent,
    // above the web view) and the hidden web view, creates the start-up plugins and requests
    // the start page. A broken configuration is logged and ends the application.
    void viewDidLoad() override;
    ~ShellViewController() override;

    // Null until the view has loaded.
    std::shared_ptr<UIView> launchCover() const { return launchCover_; }
    std::shared_ptr<WebView> webView() const { return webView_; }
    const ShellConfig* config() const { return config_ ? &*config_ : nullptr; }
    PluginHost* pluginHost() const { return plugins_.get(); }

    void webViewDidCommitNavigation(WebView&) override;
    void webViewDidFinishLoad(WebView&, const std::string& uri) override;
    void webViewDidFailLoad(WebView&, const std::string& uri, const std::string& reason) override;
    void webViewDidReceiveBridgeMessage(WebView&, std::string message) override;

private:
    std::optional<ShellConfig> config_;
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<UIView> launchCover_;
    std::unique_ptr<PluginHost> plugins_;
};
