#pragma once

#include "shell/NativePlugin.h"

// The page script's way to the consent client: start it, show and hide its notice and its
// preferences, and ask what the user agreed to. Holds nothing between calls.
class DidomiPlugin : public NativePlugin {
public:
    void initialize(const PluginCommandRef& command);
    void showNotice(const PluginCommandRef& command);
    void showPreferences(const PluginCommandRef& command);
    void hideNotice(const PluginCommandRef& command);
    void getUserConsent(const PluginCommandRef& command);
    void shouldUserStatusBeCollected(const PluginCommandRef& command);
    void setupUI(const PluginCommandRef& command);
    void setUserDisagreeToAll(const PluginCommandRef& command);
    void setUserAgreeToAll(const PluginCommandRef& command);
};
