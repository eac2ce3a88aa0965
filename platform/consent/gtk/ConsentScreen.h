#pragma once

#include "consent/gtk/ConsentCard.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>

// The lines the screen logs as it comes and goes, so whoever reads the log (tests too) knows
// what the user sees and where keys go.
struct ConsentScreenLog {
    const char* shown;     // drawn on screen
    const char* keyboard;  // the focus is in the card, in the active window
    const char* closed;
};

// One shown screen: the card either over a controller's view (behind a scrim that keeps the
// page from being clicked) or in a modal window of its own. Tab and Shift+Tab cycle through the
// card only, so the keyboard cannot wander to the page beneath. Closing the screen (destroying
// it) gives the keyboard back to what had it.
class ConsentScreen {
public:
    ConsentScreen(ConsentCard card, ConsentScreenLog log);
    ~ConsentScreen();
    ConsentScreen(const ConsentScreen&) = delete;
    ConsentScreen& operator=(const ConsentScreen&) = delete;

    // False when the controller's view is not on a display.
    bool showOver(const std::shared_ptr<UIViewController>& controller);
    void showInWindow(const std::string& title);

private:
    void prepare(GtkWidget* root);
    void focusDefault();
    void logOnceDrawn();
    void stopWaitingForPaint();
    bool handleKey(guint keyval, GdkModifierType state);
    void moveFocus(int step);

    ConsentCard card_;
    ConsentScreenLog log_;
    std::shared_ptr<UIView> view_;
    GtkWindow* window_ = nullptr;
    bool windowGone_ = false;
    GtkWidget* root_ = nullptr;
    GtkWidget* previousFocus_ = nullptr;
    GtkEventController* keys_ = nullptr;  // owned by the widget it was added to
    GdkFrameClock* paintClock_ = nullptr;
    gulong paintHandler_ = 0;
};
