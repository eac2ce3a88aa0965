#include "consent/ConsentSdk.h"

#include "consent/ConsentClient.h"

#include <mutex>

namespace {

struct SharedSlot {
    std::mutex mutex;
    std::shared_ptr<ConsentSdk> sdk;
};

// Never destroyed: ready callbacks may still run on the client's thread while the process exits.
SharedSlot& slot() {
    static auto* shared = new SharedSlot;
    return *shared;
}

// What answers before the launch has installed the application's client: one with nothing to
// ask about, which never becomes ready.
std::shared_ptr<ConsentSdk> makeUnconfiguredClient() {
    return std::make_shared<ConsentClient>(ConsentClient::Options{});
}

}  // namespace

std::shared_ptr<ConsentSdk> ConsentSdk::sharedSdk() {
    auto& shared = slot();
    std::lock_guard lock(shared.mutex);
    if (!shared.sdk) shared.sdk = makeUnconfiguredClient();
    return shared.sdk;
}

std::shared_ptr<ConsentSdk> ConsentSdk::replaceSharedSdk(std::shared_ptr<ConsentSdk> sdk) {
    auto& shared = slot();
    std::lock_guard lock(shared.mutex);
    auto previous = std::move(shared.sdk);
    shared.sdk = std::move(sdk);
    return previous;
}
