#pragma once

#include "ConsentChoiceStore.h"
#include "ConsentConfig.h"
#include "ConsentSdk.h"
#include "ConsentUi.h"
#include "SerialQueue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The desktop consent client. Starting it loads the configuration and the user's stored choice
// on the client's own thread; once both are in, it is ready and runs the ready callbacks on that
// thread, each once. Choices are recorded at once, in memory and in the state file.
//
// Before it is ready the client knows no purposes: it reports none enabled, says the status
// should be collected, shows no screens and records no choice (each refusal is logged).
class ConsentClient : public ConsentSdk {
public:
    struct Options {
        // Defaults, resolved when the client starts: consent.json among the bundle's resources,
        // and consent-choice.json in the application's state folder.
        std::optional<std::filesystem::path> configurationPath;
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
    void load(const std::filesystem::path& configurationPath, const std::filesystem::path& choicePath);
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
    std::optional<ConsentConfig> config_;
    std::optional<ConsentChoiceStore> store_;
    ConsentChoiceStore::Choice choice_;
    std::weak_ptr<UIViewController> container_;
    // Last, so it is stopped (and its work finished) before the state above goes away.
    std::unique_ptr<SerialQueue> worker_;
};
