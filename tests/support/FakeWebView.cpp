/*
 * Replaces the WebView factory with one that makes FakeWebViews, keeps the newest in last, and
 * restores the former on destruction.
 */
#include "FakeWebView.h"

FakeWebViewFactory::FakeWebViewFactory() {
    previous_ = WebView::setFactory([this](const WebViewConfiguration& configuration) {
        last = std::make_shared<FakeWebView>(configuration);
        return std::static_pointer_cast<WebView>(last);
    });
}

FakeWebViewFactory::~FakeWebViewFactory() { WebView::setFactory(std::move(previous_)); }
