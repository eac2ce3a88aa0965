#pragma once

#include "foundation/NSObject.h"
#include "uikit/CGGeometry.h"
#include "uikit/UIKitBackend.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class UIView : public NSObject {
public:
    UIView();
    ~UIView() override;

    double alpha() const { return alpha_; }
    // Sets the drawn opacity, 0.0 (transparent) to 1.0 (opaque); stops a running fade.
    void setAlpha(double alpha);

    // As in UIKit, a view takes no pointer input while it is nearly transparent (alpha below
    // 0.01) or while its alpha is being animated; the pointer reaches what lies beneath.
    bool takesPointerInput() const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    // The view takes the keyboard, now or, while a screen over it holds the keyboard, as soon as
    // that screen lets go of it. Without a display there is no keyboard: nothing happens.
    void becomeFirstResponder();

    // Subviews are drawn in the order they were added, the last on top, each over the whole view.
    // A view that has a superview leaves it first, so adding it again brings it to the top. A
    // view cannot be added to itself or below one of its own subviews. The view must be owned
    // by a shared_ptr: its subviews know it only weakly.
    void addSubview(std::shared_ptr<UIView> view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // Null when the view has none, or its superview is gone.
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }

    // Moves alpha linearly to the target after the delay and over the duration, then runs done.
    void animateAlpha(double target, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                      std::function<void()> done = {});
    bool isAnimating() const { return animation_ != 0; }

    ViewPeer* peer() const { return peer_.get(); }
    std::string description() const override;

protected:
    explicit UIView(std::unique_ptr<ViewPeer> peer);

private:
    void applyAlpha(double alpha);
    void cancelAnimation();
    void updatePointerInput();

    double alpha_ = 1.0;
    bool hidden_ = false;
    std::vector<std::shared_ptr<UIView>> subviews_;
    // Weak: a subview may outlive its superview (a screen that holds its own view).
    std::weak_ptr<UIView> superview_;
    std::unique_ptr<ViewPeer> peer_;
    unsigned animation_ = 0;
    struct Fade;
    std::unique_ptr<Fade> fade_;
};

// Shows an image from a file over its whole frame.
class UIImageView : public UIView {
public:
    explicit UIImageView(const std::filesystem::path& image);
    const std::filesystem::path& imagePath() const { return image_; }

private:
    std::filesystem::path image_;
};
