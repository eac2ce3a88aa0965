#include "desktop/DesktopServices.h"
#include "foundation/MainThread.h"
#include "foundation/NSBundle.h"
#include "foundation/NSClassRegistry.h"
#include "foundation/NSLog.h"
#include "shell/ShellAppDelegate.h"
#include "uikit/UIApplication.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>

namespace {

// The exit status of a bundle that cannot run as it stands.
constexpr int kBrokenBundle = 2;

struct Launch {
    std::shared_ptr<UIApplicationDelegate> delegate;
    bool launched = false;
};

}  // namespace

int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName) {
    // The arguments are not the toolkit's to read: the host takes no options.
    (void)argc;
    (void)argv;
    if (principalClassName) {
        NSLog("UIApplicationMain: a principal class (\"%@\") is not supported; the application class is UIApplication",
              principalClassName);
        return 1;
    }
    const std::string name = delegateClassName ? delegateClassName : "";
    auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(NSClassRegistry::shared().create(name));
    if (!delegate) {
        NSLog("UIApplicationMain: no application delegate class named \"%@\" is registered", name);
        return 1;
    }

    // The bundle is read once, before any window exists.
    auto bundle = DesktopBundle::open(NSBundle::mainBundle().resourcePath());
    if (!bundle) {
        NSLog("%@", bundle.message());
        return kBrokenBundle;
    }
    const ShellConfig& config = bundle->shell.config;
    // The toolkit names the windows' class after the program when it opens the display.
    g_set_prgname(config.identifier.c_str());
    g_set_application_name(config.name.c_str());
    if (!gtk_init_check()) {
        NSLog("UIApplicationMain: cannot open a display; set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run");
        return 1;
    }

    // One process per start, under the application's own identity.
    g_autoptr(GtkApplication) application = gtk_application_new(config.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    auto context = installDesktopServices(application, *bundle);
    if (auto shell = std::dynamic_pointer_cast<ShellAppDelegate>(delegate)) shell->setShellContext(context);

    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    app->setLoopQuit([application] { g_application_quit(G_APPLICATION(application)); });
    auto stop = +[](gpointer) -> gboolean {
        UIApplication::sharedApplication()->terminate(0);
        return G_SOURCE_CONTINUE;
    };
    guint term = g_unix_signal_add(SIGTERM, stop, nullptr);
    guint interrupt = g_unix_signal_add(SIGINT, stop, nullptr);

    // The launch callbacks come from the running loop, as they do on the phone.
    Launch launch{delegate};
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication* running, gpointer data) {
                         auto* pending = static_cast<Launch*>(data);
                         if (std::exchange(pending->launched, true)) return;
                         // Held while the delegate sets up its window, so the loop cannot end
                         // for want of one.
                         g_application_hold(running);
                         pending->delegate->didFinishLaunchingWithOptions(UIApplication::sharedApplication(), nullptr);
                         g_application_release(running);
                     }),
                     &launch);
    g_application_run(G_APPLICATION(application), 0, nullptr);

    g_source_remove(term);
    g_source_remove(interrupt);
    app->setLoopQuit({});
    return app->exitStatus().value_or(0);
}
