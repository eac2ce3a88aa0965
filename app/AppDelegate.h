#pragma once

#include "shell/ShellAppDelegate.h"

// The application delegate: installs the MainViewController as the shell's root controller.
class AppDelegate : public ShellAppDelegate {
public:
    bool didFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& application,
                                       const LaunchOptions& launchOptions) override;
};
