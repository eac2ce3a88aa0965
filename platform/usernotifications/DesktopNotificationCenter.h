#pragma once

#include "foundation/SerialQueue.h"
#include "foundation/StateFile.h"
#include "usernotifications/PermissionPrompt.h"
#include "usernotifications/UNUserNotificationCenter.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The notification centre of the desktop host. The user's answer is kept in a state file, so
// the question is put once per user, not once per run. While the question is open every request
// waits for the one prompt on screen; once answered, requests report the recorded answer and
// show nothing. The state file is read, and every handler runs, on the centre's own thread,
// never on the main thread.
//
// Must be owned by a shared_ptr: a prompt on screen refers back to its centre weakly.
class DesktopNotificationCenter : public UNUserNotificationCenter {
public:
    // Without a state file the answer holds for the run; without a prompt nobody is asked and
    // every request is answered "not granted", leaving the question open.
    DesktopNotificationCenter(std::optional<StateFile> stateFile, std::string applicationName,
                              std::unique_ptr<PermissionPrompt> prompt);
    ~DesktopNotificationCenter() override;

    // The options are not kept: this centre grants or refuses notifications as a whole.
    void requestAuthorizationWithOptions(UNAuthorizationOptions options, AuthorizationHandler handler) override;
    void getNotificationSettingsWithCompletionHandler(SettingsHandler handler) override;

    static constexpr const char* stateFileName = "notification-authorization";

private:
    UNAuthorizationStatus statusLocked();
    void showPrompt();
    void promptAnswered(PromptAnswer answer);

    const std::optional<StateFile> stateFile_;
    const std::string applicationName_;
    const std::unique_ptr<PermissionPrompt> prompt_;  // main thread only

    std::mutex mutex_;
    std::optional<UNAuthorizationStatus> status_;  // read from the file on first use
    bool prompting_ = false;
    std::vector<AuthorizationHandler> waiting_;  // requests answered by the prompt on screen

    // Last, so that it is destroyed first: queued work finishes while everything else is intact.
    SerialQueue completions_{"Notification permission"};
};
