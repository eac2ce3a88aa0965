/*
 * Brings up the shell's window at launch, giving the root controller its context before the window
 * can load its view.
 */
#include "shell/ShellAppDelegate.h"

#include "uikit/UIScreen.h"

bool ShellAppDelegate::didFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&,
                                                     const LaunchOptions& launchOptions) {
    // Stored first, so that code run while the window comes up can already read launchOptions().
    launchOptions_ = launchOptions;
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    if (!rootController_) rootController_ = std::make_shared<ShellViewController>();
    // Before the window loads the controller's view, which runs the start sequence.
    rootController_->setShellContext(context_);
    window_->setRootViewController(rootController_);
    window_->makeKeyAndVisible();
    return true;
}
