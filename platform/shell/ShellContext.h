#pragma once

#include "shell/ShellBundle.h"
#include "webview/WebView.h"

// What the application was put together with: the checked bundle, and how to make its web
// view. Handed down from the launch to the delegate, its window and its root controller.
struct ShellContext {
    ShellBundle bundle;
    WebView::Factory makeWebView;
};
