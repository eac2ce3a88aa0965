#pragma once

#include "shell/NativePlugin.h"

// Lets the page script have the user asked whether the game may send notifications, and ask
// whether that question is still open. Holds nothing between calls: the centre is looked up
// anew on each one, and every reply is sent from the centre's completion handler.
class notificationAuthorization : public NativePlugin {
public:
    void onPluginInit() override;
    void requestNotificationAuthorization(const PluginCommandRef& command);
    void isNotificationDetermined(const PluginCommandRef& command);
};
