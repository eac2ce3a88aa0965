#include "usernotifications/DesktopNotificationCenter.h"

#include "foundation/MainThread.h"
#include "foundation/NSLog.h"

#include <cctype>
#include <charconv>
#include <utility>

namespace {

bool isGranted(UNAuthorizationStatus status) {
    return status == UNAuthorizationStatusAuthorized || status == UNAuthorizationStatusProvisional ||
           status == UNAuthorizationStatusEphemeral;
}

// The file holds one status number, and a line end.
std::optional<UNAuthorizationStatus> decodeStatus(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    UNAuthorizationStatus status = -1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [stop, failure] = std::from_chars(first, last, status);
    if (first == last || failure != std::errc() || stop != last || status < UNAuthorizationStatusNotDetermined ||
        status > UNAuthorizationStatusEphemeral)
        return std::nullopt;
    return status;
}

}  // namespace

DesktopNotificationCenter::DesktopNotificationCenter(std::optional<StateFile> stateFile, std::string applicationName,
                                                     std::unique_ptr<PermissionPrompt> prompt)
    : stateFile_(std::move(stateFile)), applicationName_(std::move(applicationName)), prompt_(std::move(prompt)) {}

// Requests still waiting for the prompt are let go unanswered, as the centre they asked is gone.
DesktopNotificationCenter::~DesktopNotificationCenter() = default;

UNAuthorizationStatus DesktopNotificationCenter::statusLocked() {
    // Anything unusable in the file counts as a question never asked, so the worst a damaged
    // file can do is have the user asked again.
    if (!status_)
        status_ = stateFile_ ? stateFile_
                                   ->load(decodeStatus, {"Notification permission", "permission status",
                                                         "the user will be asked again"})
                                   .value_or(UNAuthorizationStatusNotDetermined)
                             : UNAuthorizationStatusNotDetermined;
    return *status_;
}

void DesktopNotificationCenter::requestAuthorizationWithOptions(UNAuthorizationOptions, AuthorizationHandler handler) {
    // The status is read on the centre's thread: the caller must not wait for the disk.
    completions_.post([this, handler = std::move(handler)]() mutable {
        std::unique_lock lock(mutex_);
        const auto status = statusLocked();
        if (status != UNAuthorizationStatusNotDetermined) {
            lock.unlock();
            handler(isGranted(status), nullptr);
            return;
        }
        waiting_.push_back(std::move(handler));
        if (std::exchange(prompting_, true)) return;
        // Widgets belong to the main thread.
        std::weak_ptr<DesktopNotificationCenter> weak =
            std::static_pointer_cast<DesktopNotificationCenter>(shared_from_this());
        mainthread::dispatchAsync([weak] {
            if (auto self = weak.lock()) self->showPrompt();
        });
    });
}

void DesktopNotificationCenter::showPrompt() {
    if (!prompt_) {
        promptAnswered(PromptAnswer::Dismissed);
        return;
    }
    std::weak_ptr<DesktopNotificationCenter> weak =
        std::static_pointer_cast<DesktopNotificationCenter>(shared_from_this());
    prompt_->ask(applicationName_, [weak](PromptAnswer answer) {
        if (auto self = weak.lock()) self->promptAnswered(answer);
    });
}

void DesktopNotificationCenter::promptAnswered(PromptAnswer answer) {
    std::lock_guard lock(mutex_);
    prompting_ = false;
    const bool granted = answer == PromptAnswer::Allow;
    if (answer != PromptAnswer::Dismissed) {
        status_ = granted ? UNAuthorizationStatusAuthorized : UNAuthorizationStatusDenied;
        // Written before the waiting handlers run, and off the main thread, which must not wait
        // for the disk. Should the write fail, the answer still holds for this run.
        if (stateFile_)
            completions_.post([file = *stateFile_, contents = std::to_string(*status_) + "\n"] {
                auto written = file.write(contents);
                if (!written) NSLog("Notification permission: cannot record the answer: %@", written.message());
            });
    }
    for (auto& handler : waiting_)
        completions_.post([handler = std::move(handler), granted] { handler(granted, nullptr); });
    waiting_.clear();
}

void DesktopNotificationCenter::getNotificationSettingsWithCompletionHandler(SettingsHandler handler) {
    completions_.post([this, handler = std::move(handler)] {
        std::shared_ptr<UNNotificationSettings> settings;
        {
            std::lock_guard lock(mutex_);
            settings = std::make_shared<UNNotificationSettings>(statusLocked());
        }
        handler(settings);
    });
}
