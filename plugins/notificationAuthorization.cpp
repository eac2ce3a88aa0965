#include "notificationAuthorization.h"

#include "usernotifications/UNUserNotificationCenter.h"

#include <memory>

SHELL_PLUGIN(notificationAuthorization,
             {"requestNotificationAuthorization", &notificationAuthorization::requestNotificationAuthorization},
             {"isNotificationDetermined", &notificationAuthorization::isNotificationDetermined});

// Creating the plugin must leave the notification centre and its delegate alone.
void notificationAuthorization::onPluginInit() {}

// The handlers read the bridge and the reply id only when the centre answers, and send from the
// centre's thread: the bridge delivers on the main thread by itself.

void notificationAuthorization::requestNotificationAuthorization(const PluginCommandRef& command) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    auto self = std::static_pointer_cast<notificationAuthorization>(shared_from_this());
    center->setDelegate(self);
    // The outcome is not the page's business: allowed, refused or failed, the call just ends.
    center->requestAuthorizationWithOptions(
        UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
        [self, command](bool, std::shared_ptr<NSError>) {
            if (auto bridge = self->bridge()) bridge->sendResult(PluginResult::ok(), command->replyId());
        });
}

void notificationAuthorization::isNotificationDetermined(const PluginCommandRef& command) {
    auto center = UNUserNotificationCenter::currentNotificationCenter();
    auto self = std::static_pointer_cast<notificationAuthorization>(shared_from_this());
    center->setDelegate(self);
    // "true" while the question is still open; any recorded status, known or not, is "false".
    center->getNotificationSettingsWithCompletionHandler(
        [self, command](std::shared_ptr<UNNotificationSettings> settings) {
            const bool open = settings && settings->authorizationStatus() == UNAuthorizationStatusNotDetermined;
            if (auto bridge = self->bridge())
                bridge->sendResult(PluginResult::ok(open ? "true" : "false"), command->replyId());
        });
}
