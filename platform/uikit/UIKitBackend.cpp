/*
 * Holds the process's one backend: null until one is installed, and replacing it destroys the
 * previous one.
 */
#include "uikit/UIKitBackend.h"

namespace {
std::unique_ptr<UIKitBackend>& slot() {
    static std::unique_ptr<UIKitBackend> backend;
    return backend;
}
}  // namespace

UIKitBackend* UIKitBackend::current() { return slot().get(); }
void UIKitBackend::install(std::unique_ptr<UIKitBackend> backend) { slot() = std::move(backend); }
