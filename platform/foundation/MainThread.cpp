#include "foundation/MainThread.h"

#include <glib.h>
#include <thread>

namespace mainthread {
namespace {
// Static initialisation runs on the thread that enters main().
const std::thread::id mainId = std::this_thread::get_id();
}  // namespace

bool isMainThread() { return std::this_thread::get_id() == mainId; }

void dispatchAsync(std::function<void()> work) {
    auto* boxed = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace mainthread
