#pragma once

#include "uikit/UIKitBackend.h"

#include <gtk/gtk.h>
#include <functional>
#include <string>

// A view's peer over any GTK widget. Containers are overlays, so subviews stack.
class GtkWidgetPeer : public ViewPeer {
public:
    explicit GtkWidgetPeer(GtkWidget* widget);
    ~GtkWidgetPeer() override;
    GtkWidgetPeer(const GtkWidgetPeer&) = delete;
    GtkWidgetPeer& operator=(const GtkWidgetPeer&) = delete;

    void setAlpha(double alpha) override;
    void setHidden(bool hidden) override;
    void setTakesPointerInput(bool takes) override;
    void becomeFirstResponder() override;
    void addSubview(ViewPeer& child) override;
    void removeSubview(ViewPeer& child) override;
    void* nativeWidget() override { return widget_; }
    GtkWidget* widget() const { return widget_; }

private:
    GtkWidget* widget_;
};

// The UIKit classes over GTK: windows belong to the application and carry its name.
std::unique_ptr<UIKitBackend> makeGtkUIKitBackend(GtkApplication* application, std::string applicationName);

// A new modal, fixed-size window over the application's key window (on its own when no window
// is key), for screens that must be answered before the game goes on.
GtkWindow* makeModalWindowOverKeyWindow(const std::string& title);

// A button that runs the handler when clicked. The handler lives as long as the button, and may
// destroy the screen that holds the button.
GtkWidget* makeButton(const std::string& label, std::function<void()> onClick);

// Logs the line each time the keyboard focus comes into the widget (or into a widget inside it)
// while its window is active: from then on, keys reach it.
void logWhenTheKeyboardEnters(GtkWidget* widget, const std::string& line);
