#pragma once

#include "webview/WebView.h"

#include <functional>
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
    void whenPageHasDrawn(std::function<void()> drawn) override { waitingForFrame.push_back(std::move(drawn)); }
    void evaluateInBridgeWorld(const std::string& script) override { evaluatedScripts.push_back(script); }

    void commit() {
        if (auto d = delegate()) d->webViewDidCommitNavigation(*this);
    }
    void finishLoad(const std::string& uri = "app://game/index.html") {
        if (auto d = delegate()) d->webViewDidFinishLoad(*this, uri);
    }
    void failLoad(const std::string& uri, const std::string& reason) {
        if (auto d = delegate()) d->webViewDidFailLoad(*this, uri, reason);
    }
    // The page draws its frame: whoever waited for it is told.
    void drawFrame() {
        auto waiting = std::move(waitingForFrame);
        waitingForFrame.clear();
        for (auto& drawn : waiting) drawn();
    }
    void post(const std::string& message, std::unique_ptr<BridgeMessageReply> reply = nullptr) {
        if (auto d = delegate()) d->webViewDidReceiveBridgeMessage(*this, message, std::move(reply));
    }

    const WebViewConfiguration& configuration() const { return configuration_; }

    std::vector<std::string> loadedURLs;
    std::vector<std::string> evaluatedScripts;
    std::vector<std::function<void()>> waitingForFrame;

private:
    WebViewConfiguration configuration_;
};

// Makes FakeWebViews for a shell context; `last` is the most recent one.
class FakeWebViews {
public:
    WebView::Factory factory() {
        return [this](const WebViewConfiguration& configuration) {
            last = std::make_shared<FakeWebView>(configuration);
            return std::static_pointer_cast<WebView>(last);
        };
    }

    std::shared_ptr<FakeWebView> last;
};
