#pragma once

#include <gtk/gtk.h>
#include <string>
#include <vector>

// The widgets of a consent screen: a white card with a title, a body and a row of buttons.
struct ConsentCard {
    GtkWidget* card = nullptr;      // floating until shown
    GtkWidget* scroller = nullptr;  // around the body; Page Up and Page Down move it
    std::vector<GtkWidget*> focusOrder;
    GtkWidget* defaultFocus = nullptr;
};

// The screens' style sheet, once per display; false when there is no display.
bool installConsentStyle();

// A text of the card's body, wrapped to whatever width the card gets.
GtkWidget* makeConsentLabel(const std::string& text, const char* cssClass);

// The card, centred in what holds it: as wide as that allows up to a readable measure, and as
// tall as its body asks up to that height. The body scrolls when the card is too short for it;
// the title and the buttons stay in view. The buttons are the focus order; the default focus is
// left to the caller.
ConsentCard makeConsentCard(const std::string& title, GtkWidget* body, std::vector<GtkWidget*> buttons);
