#pragma once

#include "WebView.h"

#include <memory>
#include <string>
#include <vector>

// A web view without an engine: records what the shell asks of it and lets a test play the
// engine (page loads, bridge messages).
class FakeWebView : public WebView {
public:
    explicit FakeWebView(WebViewConfiguration configuration)
        : WebView(nullptr), configuration_(std::move(configuration)) {}

    void loadURL(const std::string& url) override { loadedURLs.push_back(url); }
    void evaluateInBridgeWorld(const std::string& script) override { evaluatedScripts.push_back(script); }

    void commit() {
        if (delegate()) delegate()->webViewDidCommitNavigation(*this);
    }
    void finishLoad(const std::string& uri = "app://game/index.html") {
        if (delegate()) delegate()->webViewDidFinishLoad(*this, uri);
    }
    void failLoad(const std::string& uri, const std::string& reason) {
        if (delegate()) delegate()->webViewDidFailLoad(*this, uri, reason);
    }
    void post(const std::string& message) {
        if (delegate()) delegate()->webViewDidReceiveBridgeMessage(*this, message);
    }

    const WebViewConfiguration& configuration() const { return configuration_; }

    std::vector<std::string> loadedURLs;
    std::vector<std::string> evaluatedScripts;

private:
    WebViewConfiguration configuration_;
};

// Installs a factory that makes FakeWebViews while it lives; `last` is the most recent one.
class FakeWebViewFactory {
public:
    FakeWebViewFactory();
    ~FakeWebViewFactory();
    FakeWebViewFactory(const FakeWebViewFactory&) = delete;
    FakeWebViewFactory& operator=(const FakeWebViewFactory&) = delete;

    std::shared_ptr<FakeWebView> last;

private:
    WebView::Factory previous_;
};
