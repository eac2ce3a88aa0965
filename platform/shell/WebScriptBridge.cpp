#include "shell/WebScriptBridge.h"

#include "foundation/MainThread.h"
#include "shell/BridgeMessage.h"

#include <nlohmann/json.hpp>

WebScriptBridge::WebScriptBridge(std::function<void(const std::string&)> evaluate) : evaluate_(std::move(evaluate)) {}

std::string WebScriptBridge::replyIdFor(const std::string& pageToken) const {
    return std::to_string(generation_.load()) + ":" + pageToken;
}

void WebScriptBridge::pageDidChange() { generation_.fetch_add(1); }

void WebScriptBridge::sendResult(PluginResult result, const std::string& replyId) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(result), replyId});
        schedule = !std::exchange(scheduled_, true);
    }
    if (!schedule) return;
    std::weak_ptr<WebScriptBridge> weak = weak_from_this();
    mainthread::dispatchAsync([weak] {
        if (auto self = weak.lock()) self->deliverPending();
    });
}

void WebScriptBridge::deliverPending() {
    std::vector<Pending> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
        scheduled_ = false;
    }
    const std::string current = std::to_string(generation_.load()) + ":";
    nlohmann::json replies = nlohmann::json::array();
    for (auto& p : batch) {
        if (p.replyId.compare(0, current.size(), current) != 0) continue;  // for a page that is gone
        const bool hasPayload = p.result.payload.has_value();
        replies.push_back({p.replyId.substr(current.size()), static_cast<int>(p.result.status), hasPayload,
                           hasPayload ? std::move(*p.result.payload) : nlohmann::json(), p.result.keepOpen});
    }
    if (!replies.empty() && evaluate_) evaluate_(encodeReplyBatch(replies));
}
