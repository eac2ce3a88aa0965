#include "foundation/SerialQueue.h"

#include "foundation/NSLog.h"

SerialQueue::SerialQueue(std::string name)
    : state_(std::make_shared<State>()), thread_([state = state_] { run(state); }) {
    std::lock_guard lock(state_->mutex);
    state_->name = std::move(name);
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    // Work that drops the last reference to the queue's owner ends up here, on the queue's own
    // thread, which cannot wait for itself; it finishes the rest on its own.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void SerialQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
    }
    state_->wake.notify_one();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->work.empty(); });
        if (state->work.empty()) return;
        auto next = std::move(state->work.front());
        state->work.pop_front();
        const std::string name = state->name;
        lock.unlock();
        // Nothing can carry an exception back across the thread.
        try {
            next();
        } catch (const std::exception& e) {
            NSLog("%@: work on its thread failed: %@", name, e.what());
        } catch (...) {
            NSLog("%@: work on its thread failed", name);
        }
        // What the work captured is let go here, off the lock.
        next = nullptr;
        lock.lock();
    }
}
