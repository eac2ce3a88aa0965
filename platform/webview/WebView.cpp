/*
 * Web views come from one replaceable factory, at first the engine's; setting another returns the
 * previous one, and an empty one restores the engine's.
 */
#include "WebView.h"

#include <utility>

namespace {
WebView::Factory& factorySlot() {
    static WebView::Factory factory = makeEngineWebView;
    return factory;
}
}  // namespace

std::shared_ptr<WebView> WebView::make(const WebViewConfiguration& configuration) {
    return factorySlot()(configuration);
}

WebView::Factory WebView::setFactory(Factory factory) {
    return std::exchange(factorySlot(), factory ? std::move(factory) : Factory(makeEngineWebView));
}
