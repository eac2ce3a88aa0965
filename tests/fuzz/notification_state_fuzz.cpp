// Whatever the stored permission file holds, the centre reports one of the platform's
// statuses, and a damaged file counts as a question never asked.
#include "foundation/NSLog.h"
#include "usernotifications/DesktopNotificationCenter.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {
class NeverAsked : public PermissionPrompt {
public:
    // Answers before returning, so that a question, if one came, would not leave the target
    // waiting for a user.
    void ask(const std::string&, std::function<void(PromptAnswer)> answered) override {
        answered(PromptAnswer::Dismissed);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() / "notification-state-fuzz";
    // The initializer of a static runs once, so the sink that drops log lines is set on the first
    // input and stays for later ones.
    static const bool quiet = (nslog::setSink([](const std::string&) {}), true);
    (void)quiet;
    // The temporary stream closes at the end of the statement, so the centre finds the complete
    // input.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto center = std::make_shared<DesktopNotificationCenter>(StateFile(file), "Fuzz", std::make_unique<NeverAsked>());
    std::mutex m;
    std::condition_variable cv;
    // -100 means no answer yet; -200, set for null settings, lies below the accepted range and
    // traps at the end.
    long status = -100;
    center->getNotificationSettingsWithCompletionHandler([&](std::shared_ptr<UNNotificationSettings> settings) {
        std::lock_guard lock(m);
        status = settings ? settings->authorizationStatus() : -200;
        // Notifying under the lock keeps the waiter from returning and destroying cv during the
        // call.
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return status != -100; });
    if (status < UNAuthorizationStatusNotDetermined || status > UNAuthorizationStatusEphemeral) __builtin_trap();
    return 0;
}
