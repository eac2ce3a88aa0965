#include "foundation/MainThread.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace mainthread {
namespace {

// Work for the main thread waits in a queue of our own, under a lock of our own, and other
// threads wake the main loop through an event descriptor: they never call into GLib, whose
// internal locks no race detector can see, so every hand-over is an ordering the tools see.
class Pending {
public:
    // Made during static initialisation, on the thread that enters main(): the main loop's
    // source is attached from the main thread, as GLib wants it.
    Pending() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), mainId_(std::this_thread::get_id()) {
        g_unix_fd_add(wake_, G_IO_IN, &Pending::run, this);
    }

    bool onMainThread() const { return std::this_thread::get_id() == mainId_; }

    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        if (std::exchange(woken_, true)) return;
        const uint64_t one = 1;
        // Only fails when the counter is full, which a single pending wake-up never makes it.
        (void)!::write(wake_, &one, sizeof one);
    }

private:
    static gboolean run(gint fd, GIOCondition, gpointer data) {
        auto& self = *static_cast<Pending*>(data);
        uint64_t count = 0;
        (void)!::read(fd, &count, sizeof count);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(self.mutex_);
            batch.swap(self.work_);
            self.woken_ = false;
        }
        // In the order it came; what this work posts runs on a later turn of the loop.
        for (auto& work : batch) work();
        return G_SOURCE_CONTINUE;
    }

    const int wake_;
    const std::thread::id mainId_;
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
    bool woken_ = false;
};

// Never destroyed: work may still be posted from other threads while the process exits.
Pending& pending() {
    static auto* queue = new Pending;
    return *queue;
}

// Static initialisation runs on the thread that enters main().
[[maybe_unused]] const bool madeOnTheMainThread = (pending(), true);

}  // namespace

bool isMainThread() { return pending().onMainThread(); }

void dispatchAsync(std::function<void()> work) { pending().post(std::move(work)); }

}  // namespace mainthread
