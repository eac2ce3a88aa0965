#pragma once

#include "uikit/CGGeometry.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The seam between the UIKit classes and the desktop toolkit. The classes keep their own state
// (alpha, hidden, hierarchy, key window); a backend mirrors it onto real widgets. Without an
// installed backend (headless tests) the classes run on their state alone.

class ViewPeer {
public:
    virtual ~ViewPeer() = default;
    virtual void setAlpha(double alpha) = 0;
    virtual void setHidden(bool hidden) = 0;
    // Whether the view, and everything in it, is a target of the pointer; when not, the pointer
    // reaches what lies beneath.
    virtual void setTakesPointerInput(bool takes) = 0;
    // Takes the keyboard focus, unless another widget of the window holds it (a screen over
    // this one); then it comes here once that focus goes.
    virtual void becomeFirstResponder() = 0;
    // The child is drawn above the subviews added before it and fills the parent.
    virtual void addSubview(ViewPeer& child) = 0;
    virtual void removeSubview(ViewPeer& child) = 0;
    virtual void* nativeWidget() = 0;
};

class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void setContent(ViewPeer* content) = 0;
    virtual void present() = 0;
    virtual void* nativeWindow() = 0;
};

class UIKitBackend {
public:
    virtual ~UIKitBackend() = default;

    virtual std::unique_ptr<ViewPeer> makeContainerPeer() = 0;
    virtual std::unique_ptr<ViewPeer> makeImagePeer(const std::filesystem::path& image) = 0;
    // A window of the application, titled with its name; onClose runs when the user closes it.
    virtual std::unique_ptr<WindowPeer> makeWindowPeer(const CGRect& frame, std::function<void()> onClose) = 0;
    // Absent when the display tells no size.
    virtual std::optional<CGRect> mainScreenBounds() = 0;

    static UIKitBackend* current();
    static void install(std::unique_ptr<UIKitBackend> backend);
};
