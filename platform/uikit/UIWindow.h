/*
 * Holds a root view controller and hands its view's peer to the native window. The content goes in
 * when the window is made visible, and again whenever the root controller changes after that.
 */
#pragma once

#include "foundation/NSObject.h"
#include "uikit/CGGeometry.h"
#include "uikit/UIKitBackend.h"
#include "uikit/UIViewController.h"

#include <memory>

class UIWindow : public NSObject {
public:
    explicit UIWindow(const CGRect& frame);

    const CGRect& frame() const { return frame_; }

    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // Makes this the application's key window and shows it with its root controller's view.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    // Owned by the window; null when no backend was installed at construction.
    WindowPeer* peer() const { return peer_.get(); }

private:
    void installContent();

    CGRect frame_;
    std::shared_ptr<UIViewController> rootViewController_;
    std::unique_ptr<WindowPeer> peer_;
    // Set after the first content is installed, even if the application is terminating and nothing
    // is presented. From then on a new root controller is installed at once.
    bool visible_ = false;
};
