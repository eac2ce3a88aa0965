#include "UNUserNotificationCenter.h"

#include "DesktopNotificationCenter.h"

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
    // Never destroyed: its completion thread may still be delivering while the process exits,
    // and its handlers may reach objects that static destruction has already taken down.
    static auto* desktop = new std::shared_ptr<UNUserNotificationCenter>(DesktopNotificationCenter::makeDefault());
    return *desktop;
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
