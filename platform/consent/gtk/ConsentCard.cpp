#include "consent/gtk/ConsentCard.h"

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

constexpr int kMeasure = 560;
constexpr int kPadding = 28;  // as the style sheet says
constexpr int kBodyMaxWidth = kMeasure - 2 * kPadding;
constexpr int kMargin = 16;
// A body taller than this scrolls even in a tall window, which keeps a screen that has a
// window of its own on the display; one shorter than this never shrinks below its height.
constexpr int kBodyMaxHeight = 420;
constexpr int kBodyMinHeight = 72;

GtkWidget* makeLabel(const std::string& text, const char* cssClass, int maxWidthChars) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    // A word longer than the card breaks where it must instead of widening the card.
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // A floor for the narrowest layout the toolkit tries: a wrapped text measured at one
    // character a line costs a layout as many lines long as the text.
    gtk_label_set_width_chars(GTK_LABEL(label), 12);
    // What the label asks for when it has room: one line of up to this many characters.
    gtk_label_set_max_width_chars(GTK_LABEL(label), maxWidthChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    if (cssClass) gtk_widget_add_css_class(label, cssClass);
    return label;
}

// The scroller's own measure asks for its child's height as if the child had all the width it
// wanted, which for wrapped text is too little. So the scroller is sized from the body, for the
// width it is given: as wide as the body asks up to the measure, as tall as it asks up to
// kBodyMaxHeight.
void measureBody(GtkWidget* sizer, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                 int* minimumBaseline, int* naturalBaseline) {
    *minimumBaseline = *naturalBaseline = -1;
    GtkWidget* scroller = gtk_widget_get_first_child(sizer);
    GtkWidget* body = scroller ? gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroller)) : nullptr;
    if (!body) {
        *minimum = *natural = 0;
        return;
    }
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
        gtk_widget_measure(body, orientation, -1, minimum, natural, nullptr, nullptr);
        *natural = std::max(*minimum, std::min(*natural, kBodyMaxWidth));
        return;
    }
    if (forSize < 0) {
        int minimumWidth = 0;
        measureBody(sizer, GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, &forSize, minimumBaseline, naturalBaseline);
    }
    gtk_widget_measure(body, orientation, forSize, minimum, natural, nullptr, nullptr);
    *natural = std::min(*natural, kBodyMaxHeight);
    *minimum = std::min(*natural, kBodyMinHeight);
}

GtkWidget* makeBodyScroller(GtkWidget* body) {
    GtkWidget* scroller = gtk_scrolled_window_new();
    // Never across: the body wraps to the width it gets.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), body);
    GtkWidget* sizer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_layout_manager(
        sizer, gtk_custom_layout_new([](GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }, measureBody,
                                     [](GtkWidget* widget, int width, int height, int baseline) {
                                         if (GtkWidget* only = gtk_widget_get_first_child(widget))
                                             gtk_widget_allocate(only, width, height, baseline, nullptr);
                                     }));
    gtk_box_append(GTK_BOX(sizer), scroller);
    gtk_widget_set_vexpand(sizer, TRUE);
    return sizer;
}

}  // namespace

bool installConsentStyle() {
    static bool installed = false;
    if (installed) return true;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyle, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
    return true;
}

// Body labels ask for more than the measure, so a card is as wide as the measure (or what holds
// it) allows, whatever its texts.
GtkWidget* makeConsentLabel(const std::string& text, const char* cssClass) { return makeLabel(text, cssClass, 200); }

ConsentCard makeConsentCard(const std::string& title, GtkWidget* body, std::vector<GtkWidget*> buttons) {
    GtkWidget* card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    gtk_widget_add_css_class(card, "consent-card");
    // The title asks for less than the measure, so it never widens the card.
    gtk_box_append(GTK_BOX(card), makeLabel(title, "consent-title", 30));
    GtkWidget* sizer = makeBodyScroller(body);
    gtk_box_append(GTK_BOX(card), sizer);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_top(row, 6);
    for (GtkWidget* button : buttons) gtk_box_append(GTK_BOX(row), button);
    gtk_box_append(GTK_BOX(card), row);

    gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(card, GTK_ALIGN_CENTER);
    gtk_widget_set_hexpand(card, TRUE);
    gtk_widget_set_vexpand(card, TRUE);
    gtk_widget_set_margin_start(card, kMargin);
    gtk_widget_set_margin_end(card, kMargin);
    gtk_widget_set_margin_top(card, kMargin);
    gtk_widget_set_margin_bottom(card, kMargin);
    return {.card = card, .scroller = gtk_widget_get_first_child(sizer), .focusOrder = std::move(buttons)};
}
