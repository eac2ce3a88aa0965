#pragma once

#include "uikit/CGGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();
    // The screen's bounds; without a display, or one that tells no size, a 1280 by 800 screen.
    CGRect bounds() const;
};
