#include "consent/gtk/GtkConsentUi.h"

#include "foundation/NSLog.h"
#include "uikit/UIView.h"
#include "uikit/gtk/GtkWidgetPeer.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kStyle = R"css(
.consent-scrim { background-color: rgba(6, 8, 24, 0.62); }
.consent-card {
  background-color: #ffffff;
  color: #1d1d28;
  border-radius: 14px;
  padding: 28px;
  box-shadow: 0 10px 36px rgba(0, 0, 0, 0.5);
}
.consent-card label { color: #1d1d28; }
.consent-title { font-size: 1.45em; font-weight: bold; }
.consent-purpose-name { font-weight: bold; }
.consent-purpose-description { color: #4b4b5c; }
.consent-card button { padding: 8px 18px; }
.consent-card button:focus-visible, .consent-card switch:focus-visible {
  outline: 3px solid #2d6cdf;
  outline-offset: 2px;
}
)css";

constexpr int kCardWidth = 560;
// A longer list scrolls, so the buttons stay on screen.
constexpr size_t kPurposesWithoutScrolling = 5;

bool ensureStyle() {
    static bool installed = false;
    if (installed) return true;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyle, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    installed = true;
    return true;
}

GtkWidget* makeLabel(const std::string& text, const char* cssClass) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    // Wrapped labels would otherwise ask for the whole line and stretch the card.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 56);
    gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    if (cssClass) gtk_widget_add_css_class(label, cssClass);
    return label;
}

// The handler lives as long as the button. The button is held while the handler runs, since
// the handler usually closes the screen that holds the button.
GtkWidget* makeButton(const std::string& text, std::function<void()> onClick) {
    GtkWidget* button = gtk_button_new_with_label(text.c_str());
    auto* handler = new std::function<void()>(std::move(onClick));
    g_object_set_data_full(G_OBJECT(button), "consent-handler", handler,
                           [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, gpointer data) {
                         g_object_ref(clicked);
                         auto run = *static_cast<std::function<void()>*>(data);
                         if (run) run();
                         g_object_unref(clicked);
                     }),
                     handler);
    return button;
}

GtkWidget* makeCard(const std::string& title) {
    GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    gtk_widget_add_css_class(card, "consent-card");
    gtk_widget_set_size_request(card, kCardWidth, -1);
    gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_hexpand(card, TRUE);
    gtk_widget_set_vexpand(card, TRUE);
    gtk_box_append(GTK_BOX(card), makeLabel(title, "consent-title"));
    return card;
}

GtkWidget* makeButtonRow(const std::vector<GtkWidget*>& buttons) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_top(row, 6);
    for (GtkWidget* button : buttons) gtk_box_append(GTK_BOX(row), button);
    return row;
}

// A view of the UIKit layer over a widget of ours, so the screen stacks over the web view.
class ConsentOverlayView : public UIView {
public:
    explicit ConsentOverlayView(GtkWidget* root) : UIView(std::make_unique<GtkWidgetPeer>(root)) {}
};

// One shown screen: a card of widgets, either over a controller's view (behind a scrim that
// keeps the page from being clicked) or in a modal window of its own. Tab and Shift+Tab cycle
// through the card only, so the keyboard cannot wander to the page beneath.
class ConsentScreen {
public:
    ConsentScreen(GtkWidget* card, std::vector<GtkWidget*> focusOrder, GtkWidget* defaultFocus)
        : card_(card), focusOrder_(std::move(focusOrder)), defaultFocus_(defaultFocus) {}
    ConsentScreen(const ConsentScreen&) = delete;
    ConsentScreen& operator=(const ConsentScreen&) = delete;

    ~ConsentScreen() {
        // The key controller can outlive this screen if someone else still holds its widget.
        if (keys_) g_signal_handlers_disconnect_by_data(keys_, this);
        // A card that never reached the screen is still floating and nobody else will free it.
        if (!view_ && !window_ && g_object_is_floating(card_)) g_object_unref(g_object_ref_sink(card_));
        if (view_) {
            GtkWidget* root = static_cast<GtkWidget*>(view_->peer()->nativeWidget());
            bool focusWasInside = focusIsWithin(root);
            g_signal_handlers_disconnect_by_data(root, this);
            view_->removeFromSuperview();
            view_.reset();
            // Give the keyboard back to what had it (the page), unless another screen took it.
            if (focusWasInside && previousFocus_ && gtk_widget_get_root(previousFocus_))
                gtk_widget_grab_focus(previousFocus_);
        }
        if (previousFocus_)
            g_object_remove_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
        if (window_) {
            g_signal_handlers_disconnect_by_data(window_, this);
            if (!windowGone_) gtk_window_destroy(window_);
            g_object_unref(window_);
        }
    }

    // False when the controller's view is not on a display.
    bool showOver(const std::shared_ptr<UIViewController>& controller) {
        if (!controller->isViewLoaded() || !controller->view()->peer()) return false;
        GtkWidget* scrim = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_add_css_class(scrim, "consent-scrim");
        gtk_box_append(GTK_BOX(scrim), card_);
        trapFocus(scrim);

        auto* parent = static_cast<GtkWidget*>(controller->view()->peer()->nativeWidget());
        if (GtkRoot* root = gtk_widget_get_root(parent)) {
            if (GtkWidget* focus = gtk_root_get_focus(root)) {
                previousFocus_ = focus;
                g_object_add_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
            }
        }
        view_ = std::make_shared<ConsentOverlayView>(scrim);
        controller->view()->addSubview(view_);
        focusDefault(scrim);
        return true;
    }

    void showInWindow(const std::string& title) {
        window_ = makeModalWindowOverKeyWindow(title);
        g_object_ref(window_);
        gtk_window_set_child(window_, card_);
        g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<ConsentScreen*>(self)->windowGone_ = true;
                         }),
                         this);
        trapFocus(GTK_WIDGET(window_));
        gtk_window_present(window_);
        focusDefault(GTK_WIDGET(window_));
    }

private:
    static bool focusIsWithin(GtkWidget* widget) {
        GtkRoot* root = gtk_widget_get_root(widget);
        if (!root) return false;
        GtkWidget* focus = gtk_root_get_focus(root);
        return !focus || focus == widget || gtk_widget_is_ancestor(focus, widget);
    }

    void focusDefault(GtkWidget* root) {
        gtk_widget_grab_focus(defaultFocus_);
        // Show the focus ring from the start, so a keyboard user sees what Return will press.
        GtkRoot* window = gtk_widget_get_root(root);
        if (GTK_IS_WINDOW(window)) gtk_window_set_focus_visible(GTK_WINDOW(window), TRUE);
        // A widget that is not on screen yet may refuse the focus; take it again once shown.
        g_signal_connect(root, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             gtk_widget_grab_focus(static_cast<ConsentScreen*>(self)->defaultFocus_);
                         }),
                         this);
    }

    void trapFocus(GtkWidget* root) {
        GtkEventController* keys = gtk_event_controller_key_new();
        keys_ = keys;
        gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
        g_signal_connect(keys, "key-pressed",
                         G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                        gpointer self) -> gboolean {
                             bool forward = keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab;
                             bool backward = keyval == GDK_KEY_ISO_Left_Tab;
                             if (!forward && !backward) return FALSE;
                             if (state & GDK_SHIFT_MASK) backward = true;
                             static_cast<ConsentScreen*>(self)->moveFocus(backward ? -1 : 1);
                             return TRUE;
                         }),
                         this);
        gtk_widget_add_controller(root, keys);
    }

    void moveFocus(int step) {
        if (focusOrder_.empty()) return;
        GtkRoot* root = gtk_widget_get_root(card_);
        GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
        auto current = std::find_if(focusOrder_.begin(), focusOrder_.end(), [&](GtkWidget* w) {
            return focus && (focus == w || gtk_widget_is_ancestor(focus, w));
        });
        auto count = static_cast<long>(focusOrder_.size());
        long index = current == focusOrder_.end() ? (step > 0 ? -1 : 0) : current - focusOrder_.begin();
        index = ((index + step) % count + count) % count;
        gtk_widget_grab_focus(focusOrder_[static_cast<size_t>(index)]);
    }

    GtkWidget* card_;
    std::vector<GtkWidget*> focusOrder_;
    GtkWidget* defaultFocus_;
    std::shared_ptr<UIView> view_;
    GtkWindow* window_ = nullptr;
    bool windowGone_ = false;
    GtkWidget* previousFocus_ = nullptr;
    GtkEventController* keys_ = nullptr;  // owned by the widget it was added to
};

class GtkConsentUi : public ConsentUi {
public:
    void showNotice(const std::shared_ptr<UIViewController>& container, const ConsentNoticeContent& content,
                    ConsentNoticeActions actions) override {
        notice_.reset();
        if (!ensureStyle()) {
            NSLog("consent: there is no display; the notice is not shown");
            return;
        }
        GtkWidget* card = makeCard(content.title);
        gtk_box_append(GTK_BOX(card), makeLabel(content.text, nullptr));
        GtkWidget* agree = makeButton("Agree and close", std::move(actions.agree));
        GtkWidget* disagree = makeButton("Disagree and close", std::move(actions.disagree));
        GtkWidget* learnMore = makeButton("Learn more", std::move(actions.learnMore));
        gtk_box_append(GTK_BOX(card), makeButtonRow({agree, disagree, learnMore}));

        auto screen = std::make_unique<ConsentScreen>(card, std::vector<GtkWidget*>{agree, disagree, learnMore}, agree);
        if (!screen->showOver(container)) {
            NSLog("consent: the UI container is not on screen; the notice is not shown");
            return;
        }
        notice_ = std::move(screen);
    }

    void hideNotice() override { notice_.reset(); }

    void showPreferences(const std::shared_ptr<UIViewController>& controller, const std::string& title,
                         const std::vector<ConsentPurposeItem>& purposes, ConsentChoiceHandler onChoice) override {
        preferences_.reset();
        if (!ensureStyle()) {
            NSLog("consent: there is no display; the preferences are not shown");
            return;
        }
        GtkWidget* card = makeCard(title);
        GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        std::vector<std::pair<std::string, GtkWidget*>> switches;
        std::vector<GtkWidget*> focusOrder;
        for (const auto& purpose : purposes) {
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
            GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
            gtk_widget_set_hexpand(texts, TRUE);
            GtkWidget* name = makeLabel(purpose.name, "consent-purpose-name");
            gtk_box_append(GTK_BOX(texts), name);
            if (!purpose.description.empty())
                gtk_box_append(GTK_BOX(texts), makeLabel(purpose.description, "consent-purpose-description"));
            GtkWidget* toggle = gtk_switch_new();
            gtk_switch_set_active(GTK_SWITCH(toggle), purpose.enabled);
            gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
            // A switch has no text of its own; screen readers name it after its purpose.
            gtk_accessible_update_property(GTK_ACCESSIBLE(toggle), GTK_ACCESSIBLE_PROPERTY_LABEL, purpose.name.c_str(),
                                           -1);
            gtk_box_append(GTK_BOX(row), texts);
            gtk_box_append(GTK_BOX(row), toggle);
            gtk_box_append(GTK_BOX(list), row);
            switches.emplace_back(purpose.id, toggle);
            focusOrder.push_back(toggle);
        }
        // Room for the switches' focus rings at the edges.
        gtk_widget_set_margin_start(list, 4);
        gtk_widget_set_margin_end(list, 4);
        gtk_widget_set_margin_top(list, 4);
        gtk_widget_set_margin_bottom(list, 4);
        if (purposes.size() > kPurposesWithoutScrolling) {
            GtkWidget* scroller = gtk_scrolled_window_new();
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
            gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 360);
            gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
            gtk_box_append(GTK_BOX(card), scroller);
        } else {
            gtk_box_append(GTK_BOX(card), list);
        }

        auto choose = std::make_shared<ConsentChoiceHandler>(std::move(onChoice));
        auto chooseAll = [choose, switches](bool enabled) {
            std::map<std::string, bool> choice;
            for (const auto& entry : switches) choice[entry.first] = enabled;
            if (*choose) (*choose)(choice);
        };
        GtkWidget* agreeAll = makeButton("Agree to all", [chooseAll] { chooseAll(true); });
        GtkWidget* disagreeAll = makeButton("Disagree to all", [chooseAll] { chooseAll(false); });
        GtkWidget* save = makeButton("Save", [choose, switches] {
            std::map<std::string, bool> choice;
            for (const auto& [id, toggle] : switches) choice[id] = gtk_switch_get_active(GTK_SWITCH(toggle));
            if (*choose) (*choose)(choice);
        });
        gtk_box_append(GTK_BOX(card), makeButtonRow({agreeAll, disagreeAll, save}));
        focusOrder.insert(focusOrder.end(), {agreeAll, disagreeAll, save});

        // Reading order: the first switch first, so Tab walks down the screen; Save without
        // switches.
        auto screen = std::make_unique<ConsentScreen>(card, focusOrder, focusOrder.front());
        if (controller) {
            if (!screen->showOver(controller)) {
                NSLog("consent: the controller is not on screen; the preferences are not shown");
                return;
            }
        } else {
            screen->showInWindow(title);
        }
        preferences_ = std::move(screen);
    }

    void hidePreferences() override { preferences_.reset(); }

private:
    std::unique_ptr<ConsentScreen> notice_;
    std::unique_ptr<ConsentScreen> preferences_;
};

}  // namespace

std::shared_ptr<ConsentUi> makeGtkConsentUi() { return std::make_shared<GtkConsentUi>(); }
