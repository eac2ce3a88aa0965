#pragma once

#include "foundation/NSError.h"
#include "foundation/NSObject.h"

#include <functional>
#include <memory>
#include <mutex>

// What a permission request asks for; a bit set.
using UNAuthorizationOptions = unsigned long;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionBadge = 1;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionSound = 2;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionAlert = 4;

// Whether the user lets the application send notifications. Callers are told only these
// numbers and must accept any other value as well.
using UNAuthorizationStatus = long;
inline constexpr UNAuthorizationStatus UNAuthorizationStatusNotDetermined = 0;
inline constexpr UNAuthorizationStatus UNAuthorizationStatusDenied = 1;
inline constexpr UNAuthorizationStatus UNAuthorizationStatusAuthorized = 2;
inline constexpr UNAuthorizationStatus UNAuthorizationStatusProvisional = 3;
inline constexpr UNAuthorizationStatus UNAuthorizationStatusEphemeral = 4;

// The notification settings as they stood when they were asked for.
class UNNotificationSettings : public NSObject {
public:
    explicit UNNotificationSettings(UNAuthorizationStatus authorizationStatus)
        : authorizationStatus_(authorizationStatus) {}

    UNAuthorizationStatus authorizationStatus() const { return authorizationStatus_; }
    std::string description() const override;

private:
    UNAuthorizationStatus authorizationStatus_;
};

// The application's notification centre. Every operation may be called from any thread; the
// completion handlers run later, once each, on a thread of the centre's choosing.
class UNUserNotificationCenter : public NSObject {
public:
    using AuthorizationHandler = std::function<void(bool granted, std::shared_ptr<NSError> error)>;
    using SettingsHandler = std::function<void(std::shared_ptr<UNNotificationSettings> settings)>;

    // The installed centre: the application's, which the launch installs, or a test's. Before
    // that, a centre that remembers nothing and asks nobody.
    static std::shared_ptr<UNUserNotificationCenter> currentNotificationCenter();
    // Puts a centre in place; null goes back to the one that asks nobody.
    static void setCurrentNotificationCenter(std::shared_ptr<UNUserNotificationCenter> center);

    // The delegate is held weakly: the centre never keeps it alive. Any object may be the
    // delegate; this centre delivers no notifications, so it has nothing to call on it.
    std::shared_ptr<NSObject> delegate() const;
    void setDelegate(const std::shared_ptr<NSObject>& delegate);

    // Asks the user, when they have not yet decided, whether the application may send
    // notifications; the handler gets whether it may.
    virtual void requestAuthorizationWithOptions(UNAuthorizationOptions options, AuthorizationHandler handler) = 0;
    virtual void getNotificationSettingsWithCompletionHandler(SettingsHandler handler) = 0;

private:
    mutable std::mutex delegateMutex_;
    std::weak_ptr<NSObject> delegate_;
};
