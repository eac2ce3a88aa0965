#pragma once

#include <functional>

// The main thread is the one that runs the GLib default main context (the UI loop).
namespace mainthread {

bool isMainThread();

// Runs the function on the main thread from the main loop, never inline; callable from any thread.
void dispatchAsync(std::function<void()> work);

}  // namespace mainthread
