#pragma once

#include "shell/BridgeMessage.h"

#include <cstddef>

// What the page's calls may weigh: each message, and every call still waiting together. A waiting
// call holds its arguments (about heldBytesOf its text) and a share for the call itself: its
// command, the engine's reply, the plugin's handler. The bridge's world holds the page to the same
// total, counted on the text of the messages it has posted and not yet had answered, so that
// calls cannot pile up on their way to the host either.
struct CallBounds {
    BridgeLimits message = kBridgeLimits;
    size_t waitingBytes = 64u * 1024u * 1024u;
    size_t bytesPerCall = 1024;
};
