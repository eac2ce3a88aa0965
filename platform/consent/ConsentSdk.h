#pragma once

#include "foundation/NSObject.h"
#include "uikit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

// The start parameters of the consent client. The service key and the notice identifier are
// taken as the page script sent them, of whatever kind; the client decides what it accepts.
struct ConsentInitParams {
    std::optional<nlohmann::json> apiKey;
    std::optional<std::string> localConfigurationPath;
    std::optional<std::string> remoteConfigurationUrl;
    std::optional<std::string> providerId;
    bool disableRemoteConfig = false;
    std::optional<std::string> languageCode;
    std::optional<nlohmann::json> noticeId;

    bool operator==(const ConsentInitParams&) const = default;
};

// The consent-management client: one shared instance for the whole process, usable at any time,
// also before it has been started.
class ConsentSdk : public NSObject {
public:
    static std::shared_ptr<ConsentSdk> sharedSdk();
    // Puts a client in the shared instance's place: the launch installs the application's, tests
    // install fakes. Returns the client that was in place; null leaves one that has nothing to
    // ask about and never becomes ready.
    static std::shared_ptr<ConsentSdk> replaceSharedSdk(std::shared_ptr<ConsentSdk> sdk);

    // The client keeps the callback and runs it once when it is ready, on a thread of its own.
    virtual void onReady(std::function<void()> callback) = 0;
    // Raises NSException when the parameters cannot start the client.
    virtual void initializeSdk(const ConsentInitParams& params) = 0;

    // The controller whose view hosts the consent notice; held weakly.
    virtual void setUiContainer(const std::shared_ptr<UIViewController>& container) = 0;
    virtual void presentNotice() = 0;
    virtual void dismissNotice() = 0;
    // The preferences screen over the controller's view, or over the key window without one.
    // `view` picks a screen of the preferences; every value shows the purposes.
    virtual void presentPreferences(const std::shared_ptr<UIViewController>& controller, int64_t view) = 0;

    // The purposes the user has enabled; empty before any choice.
    virtual std::set<std::string> enabledPurposeIds() = 0;
    // Yes until the recorded choice covers every purpose the configuration lists.
    virtual bool shouldCollectUserStatus() = 0;
    // Record a choice for every purpose, before they return.
    virtual void agreeToAll() = 0;
    virtual void disagreeToAll() = 0;
};
