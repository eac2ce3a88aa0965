#pragma once

#include "uikit/UIView.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct WebViewConfiguration {
    std::filesystem::path contentRoot;  // served as the application's origin
    bool logConsoleMessages = false;
    // Scripts injected before any script of the page runs, into the top frame of the
    // application's own pages only: one in the page's world, one in the bridge's isolated world.
    std::string pageWorldScript;
    std::string bridgeWorldScript;
};

class WebView;

// The engine's own way back to the script that posted a bridge message: answered at most once,
// on the main thread. Let go unanswered, it answers with nothing.
class BridgeMessageReply {
public:
    virtual ~BridgeMessageReply() = default;
    virtual void answer(const std::string& text) = 0;
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // A new page has replaced the old one; anything addressed to the old page is stale.
    virtual void webViewDidCommitNavigation(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&, const std::string& /*uri*/) {}
    virtual void webViewDidFailLoad(WebView&, const std::string& /*uri*/, const std::string& /*reason*/) {}
    // A message posted by the bridge's isolated world, as the text it posted (valid during the
    // call), with the way back to the script that posted it.
    virtual void webViewDidReceiveBridgeMessage(WebView&, std::string_view /*message*/,
                                                std::unique_ptr<BridgeMessageReply> /*reply*/) {}
};

class WebView : public UIView {
public:
    // Makes the web views of the application: the engine's, or a test's own.
    using Factory = std::function<std::shared_ptr<WebView>(const WebViewConfiguration&)>;

    // Held weakly: the view can outlive its delegate inside the view hierarchy, and then tells
    // nobody.
    void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    virtual void loadURL(const std::string& url) = 0;
    // Runs drawn on the main thread once the current page has drawn a frame (or can no longer,
    // having gone away); never before this returns.
    virtual void whenPageHasDrawn(std::function<void()> drawn) = 0;
    // Runs script in the bridge's isolated world of the top frame.
    virtual void evaluateInBridgeWorld(const std::string& script) = 0;

protected:
    explicit WebView(std::unique_ptr<ViewPeer> peer) : UIView(std::move(peer)) {}

private:
    std::weak_ptr<WebViewDelegate> delegate_;
};
