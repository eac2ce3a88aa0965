#pragma once

#include <string>

// The page side of the bridge. The page's world gets window.shell.exec; the isolated bridge
// world owns the message handler. Both are injected into the top frame of the application's
// own pages only, so no other frame can reach the handler.
namespace bridgescripts {
std::string pageWorld();
std::string bridgeWorld();
}  // namespace bridgescripts
