#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One thread that runs posted work in the order it was posted, never on the caller's thread.
// Work that throws is logged under the queue's name, and the queue goes on with the next.
class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    // Runs everything already posted, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work);

private:
    // Shared with the thread, so that it outlives a queue destroyed by the work it is running.
    struct State {
        std::string name;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};
