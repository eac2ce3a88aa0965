/*
 * Keeps the process's one application object, created on first use, with its windows and the way
 * it ends. The key window is held weakly, the windows list strongly.
 */
#include "uikit/UIApplication.h"

#include "uikit/UIWindow.h"

#include <algorithm>

namespace {
std::shared_ptr<UIApplication>& sharedSlot() {
    static std::shared_ptr<UIApplication> app = std::make_shared<UIApplication>();
    return app;
}
}  // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication() { return sharedSlot(); }

void UIApplication::resetForTesting() { sharedSlot() = std::make_shared<UIApplication>(); }

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window) {
    keyWindow_ = window;
    // The application keeps its windows alive, as the windows list does on the phone.
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void UIApplication::terminate(int status) {
    // The first status wins: after terminate(2), a later terminate(0) still leaves 2.
    if (!exitStatus_) exitStatus_ = status;
    if (loopQuit_) loopQuit_();
}
