#include "DesktopNotificationCenter.h"

#include "GtkPermissionPrompt.h"
#include "MainThread.h"
#include "NSBundle.h"
#include "NSLog.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

bool isGranted(UNAuthorizationStatus status) {
    return status == UNAuthorizationStatusAuthorized || status == UNAuthorizationStatusProvisional ||
           status == UNAuthorizationStatusEphemeral;
}

// The file holds one status number. Anything else is treated as a question never asked, so the
// worst a damaged file can do is have the user asked again.
UNAuthorizationStatus loadStatus(const StateFile& file) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(file.path(), ec);
    if (!exists && !ec) return UNAuthorizationStatusNotDetermined;
    auto text = ec ? std::nullopt : file.read();
    if (!text) {
        NSLog("Notification permission: cannot read %@; the user will be asked again", file.path().string());
        return UNAuthorizationStatusNotDetermined;
    }
    size_t begin = 0, end = text->size();
    while (begin < end && std::isspace(static_cast<unsigned char>((*text)[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>((*text)[end - 1]))) --end;
    UNAuthorizationStatus status = -1;
    const char* first = text->data() + begin;
    const char* last = text->data() + end;
    auto [stop, failure] = std::from_chars(first, last, status);
    if (first == last || failure != std::errc() || stop != last || status < UNAuthorizationStatusNotDetermined ||
        status > UNAuthorizationStatusEphemeral) {
        NSLog("Notification permission: %@ holds no permission status; the user will be asked again",
              file.path().string());
        return UNAuthorizationStatusNotDetermined;
    }
    return status;
}

}  // namespace

DesktopNotificationCenter::DesktopNotificationCenter(StateFile stateFile, std::string applicationName,
                                                     std::unique_ptr<PermissionPrompt> prompt)
    : stateFile_(std::move(stateFile)), applicationName_(std::move(applicationName)), prompt_(std::move(prompt)) {}

// Requests still waiting for the prompt are let go unanswered, as the centre they asked is gone.
DesktopNotificationCenter::~DesktopNotificationCenter() = default;

std::shared_ptr<DesktopNotificationCenter> DesktopNotificationCenter::makeDefault() {
    const auto& bundle = NSBundle::mainBundle();
    return std::make_shared<DesktopNotificationCenter>(StateFile(bundle.bundleIdentifier(), stateFileName),
                                                       bundle.displayName(), std::make_unique<GtkPermissionPrompt>());
}

UNAuthorizationStatus DesktopNotificationCenter::statusLocked() {
    if (!status_) status_ = loadStatus(stateFile_);
    return *status_;
}

void DesktopNotificationCenter::requestAuthorizationWithOptions(UNAuthorizationOptions, AuthorizationHandler handler) {
    std::lock_guard lock(mutex_);
    const auto status = statusLocked();
    if (status != UNAuthorizationStatusNotDetermined) {
        completions_.post([handler = std::move(handler), granted = isGranted(status)] { handler(granted, nullptr); });
        return;
    }
    waiting_.push_back(std::move(handler));
    if (prompting_) return;
    prompting_ = true;
    // Widgets belong to the main thread, and the caller must not wait for the user even there.
    std::weak_ptr<DesktopNotificationCenter> weak =
        std::static_pointer_cast<DesktopNotificationCenter>(shared_from_this());
    mainthread::dispatchAsync([weak] {
        if (auto self = weak.lock()) self->showPrompt();
    });
}

void DesktopNotificationCenter::showPrompt() {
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
        completions_.post([file = stateFile_, contents = std::to_string(*status_) + "\n"] {
            std::string why;
            if (!file.write(contents, &why)) NSLog("Notification permission: cannot record the answer: %@", why);
        });
    }
    for (auto& handler : waiting_)
        completions_.post([handler = std::move(handler), granted] { handler(granted, nullptr); });
    waiting_.clear();
}

void DesktopNotificationCenter::getNotificationSettingsWithCompletionHandler(SettingsHandler handler) {
    std::lock_guard lock(mutex_);
    auto settings = std::make_shared<UNNotificationSettings>(statusLocked());
    completions_.post([handler = std::move(handler), settings = std::move(settings)] { handler(settings); });
}
