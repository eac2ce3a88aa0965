/*
 * Builds a GTK list of labels and switches and lays it out with its own arithmetic. The builder
 * makes the widgets children of one box and attaches a vector of row records to it; the measure
 * and allocate callbacks of a custom layout read that vector back. Both callbacks take their
 * heights from the same row helpers, so the space asked for and the space used agree at a given
 * width.
 */
#include "consent/gtk/PurposeList.h"

#include "consent/gtk/ConsentCard.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kRowSpacing = 12;
constexpr int kTextSpacing = 2;
constexpr int kToggleSpacing = 16;

struct PurposeRow {
    GtkWidget* name;
    GtkWidget* description;  // absent when the purpose has none
    GtkWidget* toggle;
};
using PurposeRows = std::vector<PurposeRow>;

// The list must already carry its rows, as the pointer is dereferenced directly. The builder
// attaches them before it returns the list.
const PurposeRows& rowsOf(GtkWidget* list) {
    return *static_cast<const PurposeRows*>(g_object_get_data(G_OBJECT(list), "purpose-rows"));
}

struct Size {
    int minimum = 0;
    int natural = 0;
};

// A null widget measures as zero, which lets callers pass an absent description without a check. A
// `forSize` of -1 means the other dimension is not constrained.
Size measure(GtkWidget* widget, GtkOrientation orientation, int forSize = -1) {
    Size size;
    if (widget) gtk_widget_measure(widget, orientation, forSize, &size.minimum, &size.natural, nullptr, nullptr);
    return size;
}

// What the switch and the gap leave over: in a list 300 wide with a switch of 50, the texts get
// 300 - 16 - 50 = 234. The clamp keeps a very narrow list from giving a negative width.
int textWidth(const PurposeRow& row, int width) {
    return std::max(0, width - kToggleSpacing - measure(row.toggle, GTK_ORIENTATION_HORIZONTAL).natural);
}

// The gap counts only when there is a description: a name 20 high over a description of 40 makes
// 62, a name alone 20.
int textHeight(const PurposeRow& row, int width) {
    int height = measure(row.name, GTK_ORIENTATION_VERTICAL, width).natural;
    if (row.description) height += kTextSpacing + measure(row.description, GTK_ORIENTATION_VERTICAL, width).natural;
    return height;
}

// The taller side decides: beside a switch 26 high, texts of 62 give a row of 62, and a lone name
// of 20 gives 26.
int rowHeight(const PurposeRow& row, int width) {
    return std::max(textHeight(row, textWidth(row, width)), measure(row.toggle, GTK_ORIENTATION_VERTICAL).natural);
}

// Every label is asked its height for the one width it will get, and never its width for a
// height: that question makes a wrapped label try many widths, and nested boxes ask it at
// every level, which with the longest texts took seconds.
void measureList(GtkWidget* list, GtkOrientation orientation, int forSize, int* minimum, int* natural,
                 int* minimumBaseline, int* naturalBaseline) {
    *minimumBaseline = *naturalBaseline = -1;
    *minimum = *natural = 0;
    const PurposeRows& rows = rowsOf(list);
    if (orientation == GTK_ORIENTATION_HORIZONTAL) {
        for (const auto& row : rows) {
            Size name = measure(row.name, orientation), description = measure(row.description, orientation);
            Size toggle = measure(row.toggle, orientation);
            *minimum =
                std::max(*minimum, std::max(name.minimum, description.minimum) + kToggleSpacing + toggle.minimum);
            *natural =
                std::max(*natural, std::max(name.natural, description.natural) + kToggleSpacing + toggle.natural);
        }
        return;
    }
    int width = forSize;
    // With no width given, the height is worked out for the natural width. The inner call writes
    // that into `width` and leaves `*natural` at 0, where the sum below starts.
    if (width < 0) measureList(list, GTK_ORIENTATION_HORIZONTAL, -1, minimum, &width, minimumBaseline, naturalBaseline);
    *minimum = 0;
    for (const auto& row : rows) *natural += rowHeight(row, width);
    // Gaps lie between rows only, so three rows add 24. The check for an empty list keeps the
    // unsigned `size() - 1` from wrapping.
    if (!rows.empty()) *natural += kRowSpacing * static_cast<int>(rows.size() - 1);
    *minimum = *natural;
}

// The position travels as a transform, which the allocation takes over, so it is not released
// here. The -1 means no baseline.
void place(GtkWidget* widget, int x, int y, int width, int height) {
    graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    gtk_widget_allocate(widget, width, height, -1, gsk_transform_translate(nullptr, &at));
}

// Only the width is used: rows get their natural heights from the top down, the same ones
// `measureList` added up.
void allocateList(GtkWidget* list, int width, int, int) {
    int y = 0;
    for (const auto& row : rowsOf(list)) {
        const int texts = textWidth(row, width);
        const int height = rowHeight(row, width);
        const int nameHeight = measure(row.name, GTK_ORIENTATION_VERTICAL, texts).natural;
        place(row.name, 0, y, texts, nameHeight);
        if (row.description)
            place(row.description, 0, y + nameHeight + kTextSpacing, texts,
                  measure(row.description, GTK_ORIENTATION_VERTICAL, texts).natural);
        Size toggleWidth = measure(row.toggle, GTK_ORIENTATION_HORIZONTAL);
        Size toggleHeight = measure(row.toggle, GTK_ORIENTATION_VERTICAL);
        // Flush with the right edge and centred in the row: a switch 26 high in a row of 62 sits
        // (62 - 26) / 2 = 18 below the row's top.
        place(row.toggle, width - toggleWidth.natural, y + (height - toggleHeight.natural) / 2, toggleWidth.natural,
              toggleHeight.natural);
        y += height + kRowSpacing;
    }
}

}  // namespace

GtkWidget* makePurposeList(const std::vector<ConsentPurposeItem>& purposes,
                           std::vector<std::pair<std::string, GtkWidget*>>& switches) {
    // A box for its children's lifetime; the rows are laid out by the functions above.
    GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // This replaces the box's own layout, so the box's spacing plays no part. Height-for-width
    // makes GTK settle the width first, which the wrapped labels depend on.
    gtk_widget_set_layout_manager(
        list,
        gtk_custom_layout_new([](GtkWidget*) { return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH; }, measureList, allocateList));
    auto rows = std::make_unique<PurposeRows>();
    for (const auto& purpose : purposes) {
        PurposeRow row{makeConsentLabel(purpose.name, "consent-purpose-name"), nullptr, gtk_switch_new()};
        gtk_box_append(GTK_BOX(list), row.name);
        if (!purpose.description.empty()) {
            row.description = makeConsentLabel(purpose.description, "consent-purpose-description");
            gtk_box_append(GTK_BOX(list), row.description);
        }
        gtk_switch_set_active(GTK_SWITCH(row.toggle), purpose.enabled);
        // A switch has no text of its own; screen readers name it after its purpose.
        gtk_accessible_update_property(GTK_ACCESSIBLE(row.toggle), GTK_ACCESSIBLE_PROPERTY_LABEL, purpose.name.c_str(),
                                       -1);
        gtk_box_append(GTK_BOX(list), row.toggle);
        // A plain pointer: the list owns the switch, so the entry is good only while the switch
        // lives. Entries already in the vector are kept.
        switches.emplace_back(purpose.id, row.toggle);
        rows->push_back(row);
    }
    // From here the list owns the records and frees them with itself.
    g_object_set_data_full(G_OBJECT(list), "purpose-rows", rows.release(),
                           [](gpointer data) { delete static_cast<PurposeRows*>(data); });
    return list;
}
