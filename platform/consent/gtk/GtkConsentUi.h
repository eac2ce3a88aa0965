#pragma once

#include "consent/ConsentUi.h"

#include <memory>

// The client's screens as GTK widgets. Without a display (headless runs) it shows nothing and
// logs why.
std::shared_ptr<ConsentUi> makeGtkConsentUi();
