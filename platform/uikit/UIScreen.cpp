#include "UIScreen.h"

#include "UIKitBackend.h"

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const {
    if (auto* backend = UIKitBackend::current()) return backend->mainScreenBounds();
    return CGRect{0, 0, 1280, 800};
}
