/*
 * Queues plugin results from any thread and hands them to the page on the main thread. sendResult
 * and callDidEnd both go through enqueue, which either schedules one deliverPending on the main
 * loop or leaves the work to a running deliverAfter. deliverPending then sends the current page's
 * results through their held replies or in batched scripts, both numbered by nextDelivery. The
 * mutex guards only the queue and the scheduled flag; held replies and sequence numbers belong to
 * the main thread.
 */
#include "shell/WebScriptBridge.h"

#include "foundation/MainThread.h"

#include <nlohmann/json.hpp>

WebScriptBridge::WebScriptBridge(std::function<void(const std::string&)> evaluate) : evaluate_(std::move(evaluate)) {}

WebScriptBridge::~WebScriptBridge() {
    // The engine's replies are only ever touched on the main thread, their release included.
    if (held_.empty() || mainthread::isMainThread()) return;
    // Shared, because std::function needs a copyable closure and a map of unique_ptr cannot be
    // copied.
    auto orphans = std::make_shared<decltype(held_)>(std::move(held_));
    mainthread::dispatchAsync([orphans] { orphans->clear(); });
}

// For generation 1, document d and token 7 the id is 1:d:7; deliverPending takes it apart again at
// the colons.
std::string WebScriptBridge::replyIdFor(const BridgeAddress& address) const {
    return std::to_string(generation_.load()) + ":" + address.document + ":" + address.token;
}

void WebScriptBridge::holdReply(const std::string& replyId, std::unique_ptr<BridgeMessageReply> reply) {
    if (reply) held_[replyId] = std::move(reply);
}

void WebScriptBridge::pageDidChange() {
    generation_.fetch_add(1);
    held_.clear();
    nextSequence_.clear();
}

void WebScriptBridge::sendResult(PluginResult result, const std::string& replyId) {
    enqueue({replyId, std::move(result)});
}

void WebScriptBridge::callDidEnd(const std::string& replyId) { enqueue({replyId, std::nullopt}); }

void WebScriptBridge::deliverAfter(const std::function<void()>& work) {
    struct Delivering {
        WebScriptBridge& bridge;
        ~Delivering() {
            // Runs even if work throws. The count drops first, so once the outermost work has
            // ended, later replies schedule their own delivery.
            --bridge.delivering_;
            bridge.deliverPending();
        }
    } delivering{*this};
    ++delivering_;
    work();
}

void WebScriptBridge::enqueue(Pending pending) {
    const bool deliveredAfter = mainthread::isMainThread() && delivering_ > 0;
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(pending));
        // A delivery already scheduled will take this entry along, so the flag keeps it to one
        // dispatch.
        if (!deliveredAfter) schedule = !std::exchange(scheduled_, true);
    }
    if (!schedule) return;
    std::weak_ptr<WebScriptBridge> weak = weak_from_this();
    mainthread::dispatchAsync([weak] {
        if (auto self = weak.lock()) self->deliverPending();
    });
}

std::string WebScriptBridge::nextDelivery(const std::string& document, const nlohmann::json& replies) {
    return encodeDelivery(document, nextSequence_[document]++, replies);
}

void WebScriptBridge::deliverPending() {
    std::vector<Pending> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
        scheduled_ = false;
    }
    const std::string current = std::to_string(generation_.load()) + ":";
    // Replies that go by script, gathered while they follow one another for one document.
    std::string runDocument;
    nlohmann::json run = nlohmann::json::array();
    auto flushRun = [&] {
        if (run.empty()) return;
        if (evaluate_) evaluate_(deliveryScript(nextDelivery(runDocument, run)));
        run = nlohmann::json::array();
    };
    for (auto& p : batch) {
        // The colon is part of the prefix, so generation 1 does not match an id that begins with
        // 12:.
        if (p.replyId.compare(0, current.size(), current) != 0) continue;  // for a page that is gone
        auto held = held_.find(p.replyId);
        if (!p.result) {
            if (held != held_.end()) held_.erase(held);
            continue;
        }
        // The document ends at the next colon; whatever follows, further colons included, is the
        // token.
        const size_t split = p.replyId.find(':', current.size());
        if (split == std::string::npos) continue;
        std::string document = p.replyId.substr(current.size(), split - current.size());
        PluginResult& result = *p.result;
        const bool hasPayload = result.payload.has_value();
        nlohmann::json reply = {p.replyId.substr(split + 1), static_cast<int>(result.status), hasPayload,
                                hasPayload ? std::move(*result.payload) : nlohmann::json(), result.keepOpen};
        if (!result.keepOpen && held != held_.end()) {
            // Replies gathered earlier leave first, so those for the same document get lower
            // sequence numbers than this one.
            flushRun();
            auto way = std::move(held->second);
            held_.erase(held);
            way->answer(nextDelivery(document, nlohmann::json::array({std::move(reply)})));
            continue;
        }
        if (document != runDocument) {
            flushRun();
            runDocument = std::move(document);
        }
        run.push_back(std::move(reply));
    }
    flushRun();
}
