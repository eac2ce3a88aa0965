#pragma once

#include <glib.h>
#include <chrono>
#include <functional>

// Runs the GLib default main context (the "main thread" of the platform) until the condition
// holds or the time runs out; returns whether the condition held.
inline bool pumpMainLoopUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(timeout).count();
    while (!condition()) {
        if (g_get_monotonic_time() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!condition()) g_usleep(200);
    }
    return true;
}

// Runs everything already queued on the main context.
inline void drainMainLoop() {
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}
