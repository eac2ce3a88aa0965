/*
 * Starts the application and runs its main loop until something terminates it. The delegate class
 * is checked first, then the display, and either failing returns 1 before a loop exists. The
 * application is given a way to quit the loop, which terminate(0) from SIGTERM or SIGINT relies
 * on, and the delegate's launch callback is queued to run inside the loop.
 */
#include "GtkWidgetPeer.h"
#include "MainThread.h"
#include "NSClassRegistry.h"
#include "NSLog.h"
#include "UIApplication.h"

#include <glib-unix.h>
#include <csignal>
#include <string>

int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName) {
    (void)argc;
    (void)argv;
    if (principalClassName) {
        NSLog("UIApplicationMain: a principal class (\"%@\") is not supported; the application class is UIApplication",
              principalClassName);
        return 1;
    }
    // A std::string cannot be built from a null pointer, so a missing name becomes an empty one.
    const std::string name = delegateClassName ? delegateClassName : "";
    // The delegate is constructed before GTK is initialised, so its constructor must not create
    // widgets. An object that is not a UIApplicationDelegate comes out of the cast as null.
    auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(NSClassRegistry::shared().create(name));
    if (!delegate) {
        NSLog("UIApplicationMain: no application delegate class named \"%@\" is registered", name);
        return 1;
    }
    // Unlike gtk_init, this reports a missing display instead of ending the process.
    if (!gtk_init_check()) {
        NSLog("UIApplicationMain: cannot open a display; set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run");
        return 1;
    }
    UIKitBackend::install(makeGtkUIKitBackend());

    auto app = UIApplication::sharedApplication();
    app->setDelegate(delegate);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    app->setLoopQuit([loop] { g_main_loop_quit(loop); });
    // GLib calls this from the main loop, not from the signal handler itself, so it may run
    // ordinary code. G_SOURCE_CONTINUE keeps it installed for further signals.
    auto stop = +[](gpointer) -> gboolean {
        UIApplication::sharedApplication()->terminate(0);
        return G_SOURCE_CONTINUE;
    };
    g_unix_signal_add(SIGTERM, stop, nullptr);
    g_unix_signal_add(SIGINT, stop, nullptr);

    // The launch callbacks come from the running loop, as they do on the phone.
    mainthread::dispatchAsync([app, delegate] { delegate->didFinishLaunchingWithOptions(app, nullptr); });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    // The stored function holds a bare pointer to the loop just released, so it is dropped here.
    app->setLoopQuit({});
    // A loop that ended without an exit status counts as success.
    return app->exitStatus().value_or(0);
}
