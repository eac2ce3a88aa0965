#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One thread that runs posted work in the order it was posted, never on the caller's thread.
class CompletionQueue {
public:
    CompletionQueue();
    // Runs everything already posted, then ends the thread.
    ~CompletionQueue();
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    void post(std::function<void()> work);

private:
    // Shared with the thread, so that it outlives a queue destroyed by the work it is running.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};
