/*
 * Creates the view on first use; loading_ lets viewDidLoad call view() without starting the load
 * again.
 */
#include "uikit/UIViewController.h"

std::shared_ptr<UIView> UIViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) view_ = std::make_shared<UIView>();
        viewDidLoad();
        loading_ = false;
    }
    return view_;
}

void UIViewController::loadView() { view_ = std::make_shared<UIView>(); }
