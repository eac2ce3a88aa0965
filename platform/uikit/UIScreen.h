#pragma once

#include "CGGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();
    // The screen's bounds; without a display, a 1280 by 800 screen.
    CGRect bounds() const;
};
