#include "foundation/MainThread.h"

#include <glib.h>
#include <atomic>
#include <thread>

namespace mainthread {
namespace {
// Static initialisation runs on the thread that enters main().
const std::thread::id mainId = std::this_thread::get_id();

struct Work {
    std::function<void()> run;
    // GLib's own lock hands the work over, but the thread sanitizer cannot see into GLib: this
    // flag makes the handover visible to it, at no cost worth measuring.
    std::atomic<bool> handedOver{false};
};
}  // namespace

bool isMainThread() { return std::this_thread::get_id() == mainId; }

void dispatchAsync(std::function<void()> work) {
    auto* boxed = new Work{std::move(work)};
    boxed->handedOver.store(true, std::memory_order_release);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* handed = static_cast<Work*>(data);
            if (handed->handedOver.load(std::memory_order_acquire)) handed->run();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace mainthread
