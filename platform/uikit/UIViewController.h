/*
 * Pairs a controller with one view, created when first asked for, through hooks that subclasses
 * override.
 */
#pragma once

#include "foundation/NSObject.h"
#include "uikit/UIView.h"

#include <memory>

class UIViewController : public NSObject {
public:
    UIViewController() = default;

    // Loads the view on first use: loadView, then viewDidLoad, once.
    std::shared_ptr<UIView> view();
    bool isViewLoaded() const { return view_ != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}

protected:
    // For a loadView override; view() makes a plain view if none was set.
    void setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }

private:
    std::shared_ptr<UIView> view_;
    bool loading_ = false;
};
