/*
 * Runs the consent flow across two threads. Starting queues a read of the stored choice on the
 * worker, which then marks the client ready and runs the waiting callbacks there. Screens are
 * shown on the main thread from copies taken under the mutex, and their answers come back through
 * record, which updates memory and the file in one step. The mutex is not recursive, so the
 * methods that lock it must not be called while it is held.
 */
#include "consent/ConsentClient.h"

#include "foundation/MainThread.h"
#include "foundation/NSException.h"
#include "foundation/NSLog.h"

namespace fs = std::filesystem;

namespace {

bool isNonEmptyText(const std::optional<nlohmann::json>& value) {
    return value && value->is_string() && !value->get_ref<const std::string&>().empty();
}

}  // namespace

ConsentClient::ConsentClient(Options options)
    : options_(std::move(options)),
      store_(options_.choicePath ? std::optional<ConsentChoiceStore>(*options_.choicePath) : std::nullopt),
      worker_(std::make_unique<SerialQueue>("consent")) {}

// The queued loadStoredChoice holds a bare this, so the queue has to go while every member is
// still whole.
ConsentClient::~ConsentClient() { worker_.reset(); }

// Empty if no shared_ptr owns the client; work posted with it then does nothing.
std::weak_ptr<ConsentClient> ConsentClient::weakSelf() {
    return std::static_pointer_cast<ConsentClient>(weak_from_this().lock());
}

// On the main thread the work runs before this returns; from elsewhere it is queued, and dropped
// if the client is gone by then.
void ConsentClient::onMainThread(std::function<void(ConsentClient&)> work) {
    if (mainthread::isMainThread()) {
        work(*this);
        return;
    }
    mainthread::dispatchAsync([weak = weakSelf(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void ConsentClient::onReady(std::function<void()> callback) {
    if (!callback) return;
    // The test and the push share one lock with the swap in loadStoredChoice, so a callback is
    // either in the list taken there or posted here, never lost between the two. Posting, rather
    // than calling it here, keeps late callbacks on the worker thread like the early ones.
    std::lock_guard lock(mutex_);
    if (!ready_) {
        pendingCallbacks_.push_back(std::move(callback));
        return;
    }
    worker_->post(std::move(callback));
}

void ConsentClient::initializeSdk(const ConsentInitParams& params) {
    // The arguments are checked before the started state, so a second start with an empty key
    // still raises.
    if (!isNonEmptyText(params.apiKey))
        NSException::raise(NSInvalidArgumentException, "the consent service key must be a non-empty text");
    if (!isNonEmptyText(params.noticeId))
        NSException::raise(NSInvalidArgumentException, "the consent notice identifier must be a non-empty text");

    std::lock_guard lock(mutex_);
    if (started_) {
        NSLog("consent: the client is already started; the new start is ignored");
        return;
    }
    // Without a configuration the load is never queued and ready_ stays false. The screens rely on
    // this: once they have seen ready_, they read the configuration without testing it.
    if (!options_.configuration) {
        NSLog("consent: the bundle has no consent configuration; the client cannot become ready");
        return;
    }
    // Set before the load has run, so a second start during the read is ignored as well.
    started_ = true;
    worker_->post([this] { loadStoredChoice(); });
}

void ConsentClient::loadStoredChoice() {
    // Read off the main thread, and outside the lock: a slow disk holds up nobody.
    auto stored = store_ ? store_->load() : std::nullopt;
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(mutex_);
        // A choice made while the file was being read wins: after agreeToAll, a stored {"a":
        // false} does not undo {"a": true}.
        if (!choiceMadeThisRun_) choice_ = stored.value_or(ConsentChoiceStore::Choice{});
        ready_ = true;
        // Taken out under the lock but run after it, because a callback may call back into the
        // client, for example enabledPurposeIds, which locks again.
        callbacks.swap(pendingCallbacks_);
    }
    for (auto& callback : callbacks) {
        callback();
        // Frees what the callback captured as soon as it has run, not after the whole list is
        // done.
        callback = nullptr;
    }
}

void ConsentClient::setUiContainer(const std::shared_ptr<UIViewController>& container) {
    std::lock_guard lock(mutex_);
    // Held weakly, so the client does not keep the controller alive; showNoticeNow checks whether
    // it still exists.
    container_ = container;
}

std::set<std::string> ConsentClient::enabledPurposeIds() {
    std::lock_guard lock(mutex_);
    std::set<std::string> enabled;
    if (!options_.configuration) return enabled;
    // Walks the configured purposes, not the stored ones, so a stored id that the configuration no
    // longer has is never reported.
    for (const auto& purpose : options_.configuration->purposes) {
        auto it = choice_.find(purpose.id);
        if (it != choice_.end() && it->second) enabled.insert(purpose.id);
    }
    return enabled;
}

// A refusal counts as a decision; only a missing entry asks for collection. With purposes a and b,
// a stored {"a": false} gives true because b is undecided, while {"a": false, "b": false} gives
// false.
bool ConsentClient::shouldCollectUserStatus() {
    std::lock_guard lock(mutex_);
    if (!options_.configuration) return true;
    for (const auto& purpose : options_.configuration->purposes)
        if (!choice_.count(purpose.id)) return true;
    return false;
}

void ConsentClient::agreeToAll() { recordAll(true); }

void ConsentClient::disagreeToAll() { recordAll(false); }

// Builds the choice without the lock, since record takes it. The options are not changed after
// construction, so reading them here needs none.
void ConsentClient::recordAll(bool enabled) {
    ConsentChoiceStore::Choice requested;
    if (options_.configuration)
        for (const auto& purpose : options_.configuration->purposes) requested[purpose.id] = enabled;
    record(requested);
}

void ConsentClient::record(const ConsentChoiceStore::Choice& requested) {
    // The lock is held through the write, so the file always ends with the last choice made.
    std::lock_guard lock(mutex_);
    if (!options_.configuration) {
        NSLog("consent: the bundle has no consent configuration; the choice is not recorded");
        return;
    }
    // Every configured purpose gets a decision; anything else the screen sent is dropped. So a
    // choice is whole, and replaces whatever was stored before it.
    ConsentChoiceStore::Choice choice;
    for (const auto& purpose : options_.configuration->purposes) {
        auto it = requested.find(purpose.id);
        // A purpose missing from the request is recorded as refused: with a and b configured,
        // {"a": true, "x": true} becomes {"a": true, "b": false}.
        choice[purpose.id] = it != requested.end() && it->second;
    }
    choice_ = choice;
    choiceMadeThisRun_ = true;
    // A failed write is logged by the store; the choice still holds for this run.
    if (store_) (void)store_->save(choice);
}

void ConsentClient::presentNotice() {
    onMainThread([](ConsentClient& self) { self.showNoticeNow(); });
}

void ConsentClient::showNoticeNow() {
    ConsentNoticeContent content;
    std::shared_ptr<UIViewController> container;
    {
        std::lock_guard lock(mutex_);
        if (!ready_) {
            NSLog("consent: the client is not ready; the notice is not shown");
            return;
        }
        content = {options_.configuration->noticeTitle, options_.configuration->noticeText};
        // The strong pointer keeps the controller alive until the notice has been handed to the
        // UI.
        container = container_.lock();
    }
    if (!options_.ui) return;
    if (!container) {
        NSLog("consent: there is no UI container; the notice is not shown");
        return;
    }
    // The client owns the UI that receives these handlers, so a strong pointer in them could keep
    // both alive for good.
    auto weak = weakSelf();
    auto answer = [weak](bool enabled) {
        if (auto self = weak.lock()) {
            self->recordAll(enabled);
            self->options_.ui->hideNotice();
        }
    };
    ConsentNoticeActions actions{
        [answer] { answer(true); },
        [answer] { answer(false); },
        [weak, where = std::weak_ptr<UIViewController>(container)] {
            // The notice is not hidden here: it stays beneath the preferences until a choice is
            // made or it is dismissed.
            if (auto self = weak.lock()) self->showPreferencesNow(where.lock());
        },
    };
    options_.ui->showNotice(container, content, std::move(actions));
}

// Only takes the screen down. Nothing is recorded, so undecided purposes remain undecided.
void ConsentClient::dismissNotice() {
    onMainThread([](ConsentClient& self) {
        if (self.options_.ui) self.options_.ui->hideNotice();
    });
}

void ConsentClient::presentPreferences(const std::shared_ptr<UIViewController>& controller, int64_t /*view*/) {
    onMainThread([controller](ConsentClient& self) { self.showPreferencesNow(controller); });
}

void ConsentClient::showPreferencesNow(const std::shared_ptr<UIViewController>& controller) {
    std::string title;
    std::vector<ConsentPurposeItem> items;
    {
        std::lock_guard lock(mutex_);
        if (!ready_) {
            NSLog("consent: the client is not ready; the preferences are not shown");
            return;
        }
        title = options_.configuration->noticeTitle;
        for (const auto& purpose : options_.configuration->purposes) {
            auto it = choice_.find(purpose.id);
            // An undecided purpose is shown as off, the same as a refused one.
            items.push_back({purpose.id, purpose.name, purpose.description, it != choice_.end() && it->second});
        }
    }
    if (!options_.ui) return;
    // Called with the mutex released, as the handler ends in record, which locks it.
    options_.ui->showPreferences(controller, title, items,
                                 [weak = weakSelf()](const ConsentChoiceStore::Choice& choice) {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     self->record(choice);
                                     // A choice answers the notice too, if it is still up beneath.
                                     self->options_.ui->hidePreferences();
                                     self->options_.ui->hideNotice();
                                 });
}
