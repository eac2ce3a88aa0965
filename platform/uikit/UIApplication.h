#pragma once

#include "foundation/NSObject.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIWindow;
class UIApplication;

// The launch options dictionary; null when the application was launched without any.
using LaunchOptions = std::shared_ptr<const std::map<std::string, std::string>>;

class UIApplicationDelegate : public NSObject {
public:
    virtual bool didFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& application,
                                               const LaunchOptions& launchOptions) = 0;
};

class UIApplication : public NSObject {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // The key window, or null when no window is key.
    std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);

    // Ends the main loop; UIApplicationMain then returns the status.
    void terminate(int status);
    bool isTerminating() const { return exitStatus_.has_value(); }
    std::optional<int> exitStatus() const { return exitStatus_; }

    // Set by the main loop's runner: how to stop it.
    void setLoopQuit(std::function<void()> quit) { loopQuit_ = std::move(quit); }

    // Tests start every case from a fresh application.
    static void resetForTesting();

private:
    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::weak_ptr<UIWindow> keyWindow_;
    std::function<void()> loopQuit_;
    std::optional<int> exitStatus_;
    std::vector<std::shared_ptr<UIWindow>> windows_;
};

// Creates the application object and one instance of the delegate class named by
// delegateClassName, runs the main loop on the calling thread, delivers the launch callbacks
// from it and returns the exit status when the loop ends. principalClassName must be null: the
// application class is always UIApplication.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName);
