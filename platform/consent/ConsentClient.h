#pragma once

#include "consent/ConsentChoiceStore.h"
#include "consent/ConsentConfig.h"
#include "consent/ConsentSdk.h"
#include "consent/ConsentUi.h"
#include "foundation/SerialQueue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The desktop consent client. It is made with the bundle's consent configuration (read and
// checked at launch). Starting it reads the user's stored choice on the client's own thread;
// then it is ready and runs the ready callbacks on that thread, each once.
//
// A choice is recorded at once, in memory and in the state file, also before the client is
// ready: it is newer than anything stored, so it replaces the stored choice rather than being
// replaced by it. The answers reflect the choices of this run at once, and the stored one from
// the moment the client is ready. Before that, with no choice made yet, the client reports no
// purpose enabled, says the status should be collected, and shows no screens (logged).
class ConsentClient : public ConsentSdk {
public:
    struct Options {
        // Absent: nothing to ask about; the client never becomes ready and records nothing.
        std::optional<ConsentConfig> configuration;
        // Absent: choices hold for the run only.
        std::optional<std::filesystem::path> choicePath;
        // Null: the client shows no screens.
        std::shared_ptr<ConsentUi> ui;
    };

    // Always own it through a shared_ptr: the screens' handlers refer back to it weakly.
    explicit ConsentClient(Options options);
    ~ConsentClient() override;

    void onReady(std::function<void()> callback) override;
    // Raises NSInvalidArgumentException unless the service key and the notice identifier are
    // non-empty texts. A client that is already started (or starting) keeps its first start.
    void initializeSdk(const ConsentInitParams& params) override;

    void setUiContainer(const std::shared_ptr<UIViewController>& container) override;
    void presentNotice() override;
    void dismissNotice() override;
    void presentPreferences(const std::shared_ptr<UIViewController>& controller, int64_t view) override;

    std::set<std::string> enabledPurposeIds() override;
    bool shouldCollectUserStatus() override;
    void agreeToAll() override;
    void disagreeToAll() override;

private:
    void loadStoredChoice();
    void recordAll(bool enabled);
    void record(const ConsentChoiceStore::Choice& requested);
    void showNoticeNow();
    void showPreferencesNow(const std::shared_ptr<UIViewController>& controller);
    // Screens are GTK widgets, which only the main thread may touch.
    void onMainThread(std::function<void(ConsentClient&)> work);
    std::weak_ptr<ConsentClient> weakSelf();

    Options options_;
    std::mutex mutex_;  // guards everything below; the screens read it only through copies
    bool started_ = false;
    bool ready_ = false;
    std::vector<std::function<void()>> pendingCallbacks_;
    const std::optional<ConsentChoiceStore> store_;
    ConsentChoiceStore::Choice choice_;
    bool choiceMadeThisRun_ = false;
    std::weak_ptr<UIViewController> container_;
    // Last, so it is stopped (and its work finished) before the state above goes away.
    std::unique_ptr<SerialQueue> worker_;
};
