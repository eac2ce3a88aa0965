/*
 * Puts UIKit's views and windows on GTK widgets. The backend makes the peers, and each peer holds
 * its own reference to its widget or window, so taking a view out of its parent does not destroy
 * it. Keyboard focus is remembered per window: becomeFirstResponder stores the widget on the
 * GtkWindow, and an idle callback hands the focus back when it has gone to nothing. The free
 * functions at the end build modal windows, buttons and focus logging for screens made directly
 * from GTK widgets.
 */
#include "uikit/gtk/GtkWidgetPeer.h"

#include "foundation/NSLog.h"
#include "uikit/UIApplication.h"
#include "uikit/UIWindow.h"

// A new GTK widget starts with a floating reference. Sinking it makes the peer an owner, so the
// widget outlives its removal from a parent until the destructor drops this reference.
GtkWidgetPeer::GtkWidgetPeer(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref_sink(widget))) {
    gtk_widget_set_hexpand(widget_, TRUE);
    gtk_widget_set_vexpand(widget_, TRUE);
}

GtkWidgetPeer::~GtkWidgetPeer() { g_object_unref(widget_); }

namespace {
// Names the window data that holds the first responder. Its presence also tells
// becomeFirstResponder that the focus signal is already connected.
constexpr const char* kFirstResponderKey = "uikit-first-responder";

// Gives the keyboard back to the view that asked to be first responder when the window's
// focus has gone to nothing (the widget that had it went away with its screen).
void restoreFirstResponder(GtkWindow* window) {
    // A widget that has the focus keeps it, even when it is not the recorded responder.
    if (gtk_window_get_focus(window)) return;
    auto* responder = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kFirstResponderKey));
    // An unmapped widget cannot take the focus. It stays recorded, so a later focus change can try
    // again.
    if (responder && gtk_widget_get_mapped(responder)) gtk_widget_grab_focus(responder);
}

// Once the focus change has settled: a screen that closes hands its focus on before its
// widgets go, and a widget only just shown may not take the focus yet.
void restoreFirstResponderSoon(GtkWindow* window) {
    // The source holds a reference to the window, so the pointer stays valid if the window closes
    // before the callback runs. Several focus changes may queue several callbacks; once one has
    // restored the focus, the others return early.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            restoreFirstResponder(GTK_WINDOW(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
}
}  // namespace

void GtkWidgetPeer::setAlpha(double alpha) { gtk_widget_set_opacity(widget_, alpha); }

// Without pointer input, clicks go through to whatever lies underneath.
void GtkWidgetPeer::setTakesPointerInput(bool takes) { gtk_widget_set_can_target(widget_, takes); }

void GtkWidgetPeer::becomeFirstResponder() {
    auto* window = GTK_WINDOW(gtk_widget_get_root(widget_));
    // A view not yet placed in a window has no root, and its request is dropped rather than
    // remembered.
    if (!GTK_IS_WINDOW(window)) return;
    // Connects once per window: the data set below is replaced by later responders but not
    // cleared, so a second call does not add a second handler.
    if (!g_object_get_data(G_OBJECT(window), kFirstResponderKey)) {
        g_signal_connect(window, "notify::focus-widget",
                         G_CALLBACK(+[](GtkWindow* w, GParamSpec*, gpointer) { restoreFirstResponderSoon(w); }),
                         nullptr);
    }
    // Held by the window until another view takes its place.
    g_object_set_data_full(G_OBJECT(window), kFirstResponderKey, g_object_ref(widget_), g_object_unref);
    GtkWidget* focus = gtk_window_get_focus(window);
    // Focus on a visible widget is not taken away; this view is then only recorded as the one to
    // return to.
    if (!focus || !gtk_widget_get_mapped(focus)) gtk_widget_grab_focus(widget_);
    // Tries again from the idle callback, because the grab above can fail for a widget that has
    // only just been shown.
    restoreFirstResponderSoon(window);
}

void GtkWidgetPeer::setHidden(bool hidden) { gtk_widget_set_visible(widget_, !hidden); }

void GtkWidgetPeer::addSubview(ViewPeer& child) {
    auto* childWidget = static_cast<GtkWidget*>(child.nativeWidget());
    // Only containers are overlays. On an image's peer this call does nothing.
    if (!GTK_IS_OVERLAY(widget_)) return;
    GtkOverlay* overlay = GTK_OVERLAY(widget_);
    // The first subview sizes the overlay; later ones are drawn over it, filling it.
    if (!gtk_overlay_get_child(overlay)) {
        gtk_overlay_set_child(overlay, childWidget);
    } else {
        gtk_widget_set_halign(childWidget, GTK_ALIGN_FILL);
        gtk_widget_set_valign(childWidget, GTK_ALIGN_FILL);
        gtk_overlay_add_overlay(overlay, childWidget);
        // Leaves later subviews out of the size calculation, so a large one cannot make the
        // container grow.
        gtk_overlay_set_measure_overlay(overlay, childWidget, FALSE);
    }
}

void GtkWidgetPeer::removeSubview(ViewPeer& child) {
    auto* childWidget = static_cast<GtkWidget*>(child.nativeWidget());
    if (!GTK_IS_OVERLAY(widget_)) return;
    GtkOverlay* overlay = GTK_OVERLAY(widget_);
    // The main child and the overlaid children are removed by different GTK calls. A widget that
    // belongs to neither group is left where it is.
    if (gtk_overlay_get_child(overlay) == childWidget)
        gtk_overlay_set_child(overlay, nullptr);
    else if (gtk_widget_get_parent(childWidget) == widget_)
        gtk_overlay_remove_overlay(overlay, childWidget);
}

namespace {

class GtkWindowPeer : public WindowPeer {
public:
    GtkWindowPeer(GtkApplication* application, const CGRect& frame, const std::string& title,
                  std::function<void()> onClose)
        : window_(GTK_WINDOW(gtk_window_new())), onClose_(std::move(onClose)) {
        // GTK owns a toplevel window until it is destroyed. This second reference keeps window_
        // valid when the user closes the window before the peer goes.
        g_object_ref(window_);
        // The application gives the window its identity on the desktop (its class, its app id).
        if (application) gtk_window_set_application(window_, application);
        gtk_window_set_title(window_, title.c_str());
        // Fractions are cut off: a frame 1280.7 wide asks for 1280. This is only the starting
        // size.
        gtk_window_set_default_size(window_, static_cast<int>(frame.width), static_cast<int>(frame.height));
        // Returning FALSE lets GTK carry on and destroy the window after onClose_ has run.
        g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                             auto* peer = static_cast<GtkWindowPeer*>(self);
                             if (peer->onClose_) peer->onClose_();
                             return FALSE;
                         }),
                         this);
    }
    ~GtkWindowPeer() override {
        // The close handler holds a bare pointer to this peer, so it must go first; references
        // held elsewhere can keep the window alive longer than the peer.
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_window_destroy(window_);
        g_object_unref(window_);
    }
    GtkWindowPeer(const GtkWindowPeer&) = delete;
    GtkWindowPeer& operator=(const GtkWindowPeer&) = delete;

    void setContent(ViewPeer* content) override {
        gtk_window_set_child(window_, content ? static_cast<GtkWidget*>(content->nativeWidget()) : nullptr);
    }
    void present() override { gtk_window_present(window_); }
    void* nativeWindow() override { return window_; }

private:
    GtkWindow* window_;
    std::function<void()> onClose_;
};

class GtkUIKitBackend : public UIKitBackend {
public:
    // The application may be null; windows are then made without one. Otherwise the backend keeps
    // its own reference until it is destroyed.
    GtkUIKitBackend(GtkApplication* application, std::string applicationName)
        : application_(application ? GTK_APPLICATION(g_object_ref(application)) : nullptr),
          applicationName_(std::move(applicationName)) {}
    ~GtkUIKitBackend() override { g_clear_object(&application_); }
    GtkUIKitBackend(const GtkUIKitBackend&) = delete;
    GtkUIKitBackend& operator=(const GtkUIKitBackend&) = delete;

    std::unique_ptr<ViewPeer> makeContainerPeer() override {
        return std::make_unique<GtkWidgetPeer>(gtk_overlay_new());
    }

    std::unique_ptr<ViewPeer> makeImagePeer(const std::filesystem::path& image) override {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GdkTexture) texture = gdk_texture_new_from_filename(image.c_str(), &error);
        if (!texture) {
            // Cosmetic: a plain view in the image's place, and one line saying why.
            NSLog("Image %@ cannot be shown (%@); a plain view stands in its place", image.string(),
                  error ? error->message : "unknown error");
            return std::make_unique<GtkWidgetPeer>(gtk_overlay_new());
        }
        // The picture takes its own reference to the texture, so the local one can be released on
        // return.
        GtkWidget* picture = gtk_picture_new_for_paintable(GDK_PAINTABLE(texture));
        // Fills the view and keeps the proportions, cropping the excess. A 200x100 image in a
        // 100x100 view is drawn at full size and loses 50 from each side.
        gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_COVER);
        // Otherwise the image's own size would be the least the view, and so the window, could
        // have.
        gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
        return std::make_unique<GtkWidgetPeer>(picture);
    }

    std::unique_ptr<WindowPeer> makeWindowPeer(const CGRect& frame, std::function<void()> onClose) override {
        return std::make_unique<GtkWindowPeer>(application_, frame, applicationName_, std::move(onClose));
    }

    // Takes the first monitor in the display's list and reports its size with the origin at zero:
    // one placed at 1920,0 and sized 1280x800 gives {0, 0, 1280, 800}. No display, no monitor or
    // an empty size gives nullopt.
    std::optional<CGRect> mainScreenBounds() override {
        GdkDisplay* display = gdk_display_get_default();
        GListModel* monitors = display ? gdk_display_get_monitors(display) : nullptr;
        if (!monitors || g_list_model_get_n_items(monitors) == 0) return std::nullopt;
        g_autoptr(GdkMonitor) monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
        GdkRectangle r;
        gdk_monitor_get_geometry(monitor, &r);
        if (r.width <= 0 || r.height <= 0) return std::nullopt;
        return CGRect{0, 0, double(r.width), double(r.height)};
    }

private:
    GtkApplication* application_;
    std::string applicationName_;
};

}  // namespace

std::unique_ptr<UIKitBackend> makeGtkUIKitBackend(GtkApplication* application, std::string applicationName) {
    return std::make_unique<GtkUIKitBackend>(application, std::move(applicationName));
}

GtkWindow* makeModalWindowOverKeyWindow(const std::string& title) {
    // GTK holds the window, so the caller gets a pointer it does not own and ends the window with
    // gtk_window_destroy.
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    // UIWindow registers itself as key before it loads its controller's view, so a modal window
    // opened from viewDidLoad already finds its parent.
    auto key = UIApplication::sharedApplication()->keyWindow();
    if (key && key->peer()) {
        auto* parent = static_cast<GtkWindow*>(key->peer()->nativeWindow());
        gtk_window_set_transient_for(window, parent);
        if (GtkApplication* application = gtk_window_get_application(parent))
            gtk_window_set_application(window, application);
    }
    return window;
}

GtkWidget* makeButton(const std::string& label, std::function<void()> onClick) {
    GtkWidget* button = gtk_button_new_with_label(label.c_str());
    // A signal connection carries only a plain pointer, so the function moves to the heap. The
    // notifier passed below deletes it when the connection goes away.
    auto* handler = new std::function<void()>(std::move(onClick));
    g_signal_connect_data(
        button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer data) {
            // The handler usually closes the window the button is in; the button outlives the call.
            g_autoptr(GtkButton) held = GTK_BUTTON(g_object_ref(clicked));
            // An empty function is skipped, as calling one would throw.
            if (auto& run = *static_cast<std::function<void()>*>(data)) run();
        }),
        handler, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    return button;
}

void logWhenTheKeyboardEnters(GtkWidget* widget, const std::string& line) {
    // The widget takes ownership of the controller when it is added below. The copied line is
    // freed with the signal connection.
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect_data(
        focus, "enter", G_CALLBACK(+[](GtkEventControllerFocus* controller, gpointer data) {
            GtkWidget* target = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            // The focus also moves while the window is in the background, where no key arrives.
            GtkRoot* root = gtk_widget_get_root(target);
            if (GTK_IS_WINDOW(root) && gtk_window_is_active(GTK_WINDOW(root)))
                NSLog("%@", *static_cast<std::string*>(data));
        }),
        new std::string(line), [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
        GConnectFlags(0));
    gtk_widget_add_controller(widget, focus);
}
