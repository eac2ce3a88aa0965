#include "usernotifications/UNUserNotificationCenter.h"

#include "usernotifications/DesktopNotificationCenter.h"

#include <string>

std::string UNNotificationSettings::description() const {
    return "<UNNotificationSettings authorizationStatus=" + std::to_string(authorizationStatus_) + ">";
}

namespace {

std::mutex currentMutex;
std::shared_ptr<UNUserNotificationCenter> installedCenter;

}  // namespace

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::currentNotificationCenter() {
    std::lock_guard lock(currentMutex);
    if (installedCenter) return installedCenter;
    // Until the launch installs the application's centre: one that remembers nothing and asks
    // nobody. Never destroyed: its completion thread may still be delivering while the process
    // exits, and its handlers may reach objects that static destruction has already taken down.
    static auto* unconfigured = new std::shared_ptr<UNUserNotificationCenter>(
        std::make_shared<DesktopNotificationCenter>(std::nullopt, std::string(), nullptr));
    return *unconfigured;
}

void UNUserNotificationCenter::setCurrentNotificationCenter(std::shared_ptr<UNUserNotificationCenter> center) {
    std::lock_guard lock(currentMutex);
    installedCenter = std::move(center);
}

std::shared_ptr<NSObject> UNUserNotificationCenter::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void UNUserNotificationCenter::setDelegate(const std::shared_ptr<NSObject>& delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}
