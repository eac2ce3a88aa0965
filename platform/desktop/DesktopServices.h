#pragma once

#include "consent/ConsentConfig.h"
#include "foundation/Result.h"
#include "shell/ShellBundle.h"
#include "shell/ShellContext.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>

// The bundle with everything the desktop services read from it, checked before any window
// exists, so that a game maker's mistake stops the host at once with a message that names it.
struct DesktopBundle {
    ShellBundle shell;
    // Read whenever a service maps to the consent plugin, the consent client's only user.
    std::optional<ConsentConfig> consent;

    static Result<DesktopBundle> open(const std::filesystem::path& resourcePath);
};

// Puts the application together: installs the desktop implementation of every platform
// service where the application's code finds it (the UIKit backend, the consent client, the
// notification centre), each with the application's name and its own folders of the user's,
// and returns what the shell runs on.
std::shared_ptr<const ShellContext> installDesktopServices(GtkApplication* application, const DesktopBundle& bundle);
