#include "consent/gtk/ConsentScreen.h"

#include "foundation/NSLog.h"
#include "uikit/gtk/GtkWidgetPeer.h"

#include <algorithm>
#include <utility>

namespace {

// A view of the UIKit layer over a widget of ours, so the screen stacks over the web view.
class ConsentOverlayView : public UIView {
public:
    explicit ConsentOverlayView(GtkWidget* root) : UIView(std::make_unique<GtkWidgetPeer>(root)) {}
};

void measureCard(GtkWidget* scrim, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                 int* minimumBaseline, int* naturalBaseline) {
    *minimumBaseline = *naturalBaseline = -1;
    *minimum = *natural = 0;
    if (GtkWidget* card = gtk_widget_get_first_child(scrim))
        gtk_widget_measure(card, orientation, forSize, minimum, natural, nullptr, nullptr);
}

// The card centred over the whole view, at the width it asks for (or the view's, if less) and
// its height for that width: the card is measured for the one width it gets.
void placeCard(GtkWidget* scrim, int width, int height, int) {
    GtkWidget* card = gtk_widget_get_first_child(scrim);
    if (!card) return;
    int minimum = 0, natural = 0;
    gtk_widget_measure(card, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    const int cardWidth = std::max(minimum, std::min(natural, width));
    gtk_widget_measure(card, GTK_ORIENTATION_VERTICAL, cardWidth, &minimum, &natural, nullptr, nullptr);
    const int cardHeight = std::max(minimum, std::min(natural, height));
    graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(width - cardWidth) / 2.0F,
                                              static_cast<float>(height - cardHeight) / 2.0F);
    gtk_widget_allocate(card, cardWidth, cardHeight, -1, gsk_transform_translate(nullptr, &at));
}

bool focusIsWithin(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    if (!root) return false;
    GtkWidget* focus = gtk_root_get_focus(root);
    return !focus || focus == widget || gtk_widget_is_ancestor(focus, widget);
}

}  // namespace

ConsentScreen::ConsentScreen(ConsentCard card, ConsentScreenLog log) : card_(std::move(card)), log_(log) {}

ConsentScreen::~ConsentScreen() {
    stopWaitingForPaint();
    // The key controller can outlive this screen if someone else still holds its widget.
    if (keys_) g_signal_handlers_disconnect_by_data(keys_, this);
    // A card that never reached the screen is still floating and nobody else will free it.
    if (!root_ && g_object_is_floating(card_.card)) g_object_unref(g_object_ref_sink(card_.card));
    if (view_) {
        bool focusWasInside = focusIsWithin(root_);
        view_->removeFromSuperview();
        g_signal_handlers_disconnect_by_data(root_, this);
        view_.reset();
        // Give the keyboard back to what had it (the page), unless another screen took it.
        if (focusWasInside && previousFocus_ && gtk_widget_get_root(previousFocus_))
            gtk_widget_grab_focus(previousFocus_);
    }
    if (previousFocus_)
        g_object_remove_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
    if (window_) {
        if (!windowGone_) gtk_window_destroy(window_);
        g_signal_handlers_disconnect_by_data(window_, this);
        g_object_unref(window_);
    }
}

bool ConsentScreen::showOver(const std::shared_ptr<UIViewController>& controller) {
    if (!controller->isViewLoaded() || !controller->view()->peer()) return false;
    GtkWidget* scrim = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_layout_manager(scrim, gtk_custom_layout_new(nullptr, measureCard, placeCard));
    gtk_widget_add_css_class(scrim, "consent-scrim");
    gtk_box_append(GTK_BOX(scrim), card_.card);

    auto* parent = static_cast<GtkWidget*>(controller->view()->peer()->nativeWidget());
    if (GtkRoot* root = gtk_widget_get_root(parent)) {
        if (GtkWidget* focus = gtk_root_get_focus(root)) {
            previousFocus_ = focus;
            g_object_add_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
        }
    }
    prepare(scrim);
    view_ = std::make_shared<ConsentOverlayView>(scrim);
    controller->view()->addSubview(view_);
    focusDefault();
    return true;
}

void ConsentScreen::showInWindow(const std::string& title) {
    window_ = makeModalWindowOverKeyWindow(title);
    g_object_ref(window_);
    gtk_window_set_child(window_, card_.card);
    g_signal_connect(
        window_, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<ConsentScreen*>(self)->windowGone_ = true; }), this);
    prepare(GTK_WIDGET(window_));
    gtk_window_present(window_);
    focusDefault();
}

void ConsentScreen::prepare(GtkWidget* root) {
    root_ = root;
    GtkEventController* keys = gtk_event_controller_key_new();
    keys_ = keys;
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(
        keys, "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) -> gboolean {
            return static_cast<ConsentScreen*>(self)->handleKey(keyval, state);
        }),
        this);
    gtk_widget_add_controller(root, keys);
    logWhenTheKeyboardEnters(root, log_.keyboard);

    g_signal_connect(root, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<ConsentScreen*>(data);
                         // A widget that was not on screen yet may have refused the focus.
                         self->focusDefault();
                         self->logOnceDrawn();
                     }),
                     this);
    g_signal_connect(root, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         NSLog("%@", static_cast<ConsentScreen*>(data)->log_.closed);
                     }),
                     this);
}

// Mapped is not yet drawn: the line waits for the end of the first frame that paints the card.
void ConsentScreen::logOnceDrawn() {
    stopWaitingForPaint();
    GdkFrameClock* clock = gtk_widget_get_frame_clock(root_);
    if (!clock) {
        NSLog("%@", log_.shown);
        return;
    }
    paintClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    paintHandler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                         auto* self = static_cast<ConsentScreen*>(data);
                                         self->stopWaitingForPaint();
                                         NSLog("%@", self->log_.shown);
                                     }),
                                     this);
    gtk_widget_queue_draw(root_);
}

void ConsentScreen::stopWaitingForPaint() {
    if (!paintClock_) return;
    g_signal_handler_disconnect(paintClock_, paintHandler_);
    g_clear_object(&paintClock_);
}

void ConsentScreen::focusDefault() {
    gtk_widget_grab_focus(card_.defaultFocus);
    // Show the focus ring from the start, so a keyboard user sees what Return will press.
    GtkRoot* window = gtk_widget_get_root(root_);
    if (GTK_IS_WINDOW(window)) gtk_window_set_focus_visible(GTK_WINDOW(window), TRUE);
}

bool ConsentScreen::handleKey(guint keyval, GdkModifierType state) {
    // The body scrolls from the keyboard wherever the focus is, since only buttons and switches
    // take the focus.
    const bool pageDown = keyval == GDK_KEY_Page_Down || keyval == GDK_KEY_KP_Page_Down;
    const bool pageUp = keyval == GDK_KEY_Page_Up || keyval == GDK_KEY_KP_Page_Up;
    if (pageDown || pageUp) {
        GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(card_.scroller));
        const double step = gtk_adjustment_get_page_increment(scroll);
        gtk_adjustment_set_value(scroll, gtk_adjustment_get_value(scroll) + (pageDown ? step : -step));
        return true;
    }
    // A switch turns at the end of its slide, so a quick Save after Space would read it as it
    // was; from the keyboard it turns at once.
    const bool activate =
        keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space || keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
    GtkRoot* root = gtk_widget_get_root(card_.card);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    if (activate && GTK_IS_SWITCH(focus)) {
        gtk_switch_set_active(GTK_SWITCH(focus), !gtk_switch_get_active(GTK_SWITCH(focus)));
        return true;
    }
    bool forward = keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab;
    bool backward = keyval == GDK_KEY_ISO_Left_Tab;
    if (!forward && !backward) return false;
    if (state & GDK_SHIFT_MASK) backward = true;
    moveFocus(backward ? -1 : 1);
    return true;
}

void ConsentScreen::moveFocus(int step) {
    const auto& order = card_.focusOrder;
    if (order.empty()) return;
    GtkRoot* root = gtk_widget_get_root(card_.card);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    auto current = std::find_if(order.begin(), order.end(), [&](GtkWidget* w) {
        return focus && (focus == w || gtk_widget_is_ancestor(focus, w));
    });
    auto count = static_cast<long>(order.size());
    long index = current == order.end() ? (step > 0 ? -1 : 0) : current - order.begin();
    index = ((index + step) % count + count) % count;
    gtk_widget_grab_focus(order[static_cast<size_t>(index)]);
}
