/*
 * Reports the main screen's bounds from the installed backend, asking it anew on each call.
 */
#include "uikit/UIScreen.h"

#include "uikit/UIKitBackend.h"

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const {
    if (auto* backend = UIKitBackend::current())
        if (auto bounds = backend->mainScreenBounds()) return *bounds;
    return CGRect{0, 0, 1280, 800};
}
