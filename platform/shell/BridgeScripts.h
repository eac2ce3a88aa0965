#pragma once

#include <string>

// The page side of the bridge. The page's world gets window.shell.exec; the isolated bridge
// world owns the message handler. Both are injected into the top frame of the application's
// own pages only, so no frame has a handler or a bridge of its own. A same-origin frame can
// still use the top page's window.shell, as the web lets it use any of the top page's objects;
// it then runs only what the application's own pages put there.
namespace bridgescripts {
std::string pageWorld();
std::string bridgeWorld();
}  // namespace bridgescripts
