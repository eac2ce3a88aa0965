#pragma once

#include "shell/ShellContext.h"
#include "shell/ShellViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

#include <memory>

// The shell's application delegate: shows one window over the main screen with rootController
// as its root view controller.
class ShellAppDelegate : public UIApplicationDelegate {
public:
    // Set by the launch before the application finishes launching; the root controller gets it.
    void setShellContext(std::shared_ptr<const ShellContext> context) { context_ = std::move(context); }
    const std::shared_ptr<const ShellContext>& shellContext() const { return context_; }

    // Creates the window, installs rootController (a plain ShellViewController only when it is
    // empty), makes the window key and visible, and answers true.
    bool didFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& application,
                                       const LaunchOptions& launchOptions) override;

    std::shared_ptr<UIWindow> window() const { return window_; }
    std::shared_ptr<ShellViewController> rootController() const { return rootController_; }
    void setRootController(std::shared_ptr<ShellViewController> controller) { rootController_ = std::move(controller); }
    // The options the application was launched with, as the launch callback received them.
    const LaunchOptions& launchOptions() const { return launchOptions_; }

private:
    std::shared_ptr<const ShellContext> context_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<ShellViewController> rootController_;
    LaunchOptions launchOptions_;
};
