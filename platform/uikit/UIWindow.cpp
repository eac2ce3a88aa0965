#include "uikit/UIWindow.h"

#include "uikit/UIApplication.h"

UIWindow::UIWindow(const CGRect& frame) : frame_(frame) {
    if (auto* backend = UIKitBackend::current()) {
        peer_ = backend->makeWindowPeer(frame, [] { UIApplication::sharedApplication()->terminate(0); });
    }
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    rootViewController_ = std::move(controller);
    if (visible_) installContent();
}

void UIWindow::installContent() {
    if (!rootViewController_) {
        if (peer_) peer_->setContent(nullptr);
        return;
    }
    // Asking for the view loads it, and with it runs the controller's viewDidLoad.
    auto view = rootViewController_->view();
    if (peer_) peer_->setContent(view ? view->peer() : nullptr);
}

void UIWindow::makeKeyAndVisible() {
    auto app = UIApplication::sharedApplication();
    app->setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
    installContent();
    visible_ = true;
    // The controller's start sequence may have ended the application (a broken configuration);
    // then the window never shows.
    if (peer_ && !app->isTerminating()) peer_->present();
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }
