#include "AppDelegate.h"

#include "MainViewController.h"
#include "foundation/NSClassRegistry.h"

NS_REGISTER_CLASS(AppDelegate);

bool AppDelegate::didFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& application,
                                                const LaunchOptions& launchOptions) {
    auto controller = std::make_shared<MainViewController>();
    // The base installs whatever rootController holds, so it must be set first; from here on
    // rootController (and then the window) is the controller's only holder.
    setRootController(std::move(controller));
    return ShellAppDelegate::didFinishLaunchingWithOptions(application, launchOptions);
}
