/*
 * Asks the user in a small modal window whether the application may send notifications. The
 * buttons, the Escape key and the window's destroy signal all lead to one shared PromptState,
 * which passes on the first answer and ignores the rest. The window owns that state, so the
 * callbacks hold bare pointers to it and none of them frees it.
 */
#include "usernotifications/gtk/GtkPermissionPrompt.h"

#include "foundation/NSLog.h"
#include "uikit/gtk/GtkWidgetPeer.h"

#include <gtk/gtk.h>
#include <memory>

namespace {

// Lives as long as the prompt's window; makes sure the answer is given exactly once.
struct PromptState {
    // Empty once the answer has been given.
    std::function<void(PromptAnswer)> answered;
    // Not a counted reference: the window owns this state, and a reference back would keep both
    // alive for good.
    GtkWindow* window = nullptr;

    void answer(PromptAnswer choice) {
        if (!answered) return;
        // The callback is moved out and the member cleared before the call, so an answer that
        // arrives during the call finds nothing left to run. A moved-from std::function is not
        // certain to be empty, hence the explicit null.
        auto once = std::move(answered);
        answered = nullptr;
        once(choice);
    }
    // Answering first, so that the destroy signal finds the question settled.
    void answerAndClose(PromptAnswer choice) {
        answer(choice);
        // Destroying the window may free this object, so no member may be used after this line.
        gtk_window_destroy(window);
    }
};

}  // namespace

void GtkPermissionPrompt::ask(const std::string& applicationName, std::function<void(PromptAnswer)> answered) {
    if (!gtk_is_initialized()) {
        NSLog("Notification permission: no display to ask the user on");
        answered(PromptAnswer::Dismissed);
        return;
    }
    auto* state = new PromptState{std::move(answered), makeModalWindowOverKeyWindow("Notifications")};
    GtkWindow* window = state->window;
    // The data is released when the window is finalised, which comes after its destroy signal, so
    // the handler below can still use the state.
    g_object_set_data_full(G_OBJECT(window), "permission-prompt", state,
                           [](gpointer data) { delete static_cast<PromptState*>(data); });

    // Asks for no close button, which steers the user to one of the two answers.
    gtk_window_set_deletable(window, FALSE);
    // Only a window with a parent can follow it; without a key window the prompt stands alone.
    if (gtk_window_get_transient_for(window)) gtk_window_set_destroy_with_parent(window, TRUE);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_margin_top(content, 24);
    gtk_widget_set_margin_bottom(content, 18);
    gtk_widget_set_margin_start(content, 24);
    gtk_widget_set_margin_end(content, 24);

    const std::string question = "Allow \u201c" + applicationName + "\u201d to send you notifications?";
    GtkWidget* heading = gtk_label_new(question.c_str());
    // With the width limit below, a long application name makes the prompt taller, not wider.
    gtk_label_set_wrap(GTK_LABEL(heading), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(heading), 36);
    gtk_label_set_justify(GTK_LABEL(heading), GTK_JUSTIFY_CENTER);
    gtk_widget_add_css_class(heading, "title-4");
    gtk_box_append(GTK_BOX(content), heading);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    // Gives both buttons the same width, whatever the length of their labels.
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    GtkWidget* dontAllow = makeButton("Don't Allow", [state] { state->answerAndClose(PromptAnswer::DontAllow); });
    GtkWidget* allow = makeButton("Allow", [state] { state->answerAndClose(PromptAnswer::Allow); });
    gtk_widget_set_hexpand(dontAllow, TRUE);
    gtk_widget_set_hexpand(allow, TRUE);
    gtk_widget_add_css_class(allow, "suggested-action");
    gtk_box_append(GTK_BOX(buttons), dontAllow);
    gtk_box_append(GTK_BOX(buttons), allow);
    gtk_box_append(GTK_BOX(content), buttons);
    gtk_window_set_child(window, content);

    // Enter takes the default, the focused "Allow"; Escape is always "Don't Allow".
    gtk_window_set_default_widget(window, allow);
    // The default widget alone is not enough: a focused button takes Enter for itself, so the
    // focus must be on "Allow" too.
    gtk_window_set_focus(window, allow);
    // The controller sits on the window, so Escape works whichever button has the focus. Its
    // action gets no destroy notifier because the window already frees the state.
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                         gtk_callback_action_new(
                             [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                                 static_cast<PromptState*>(data)->answerAndClose(PromptAnswer::DontAllow);
                                 return TRUE;
                             },
                             state, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window), keys);

    // Closed some other way (the window manager, or the key window going away): nothing decided.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         // After a button or Escape this does nothing, since the answer has
                         // already been given.
                         static_cast<PromptState*>(data)->answer(PromptAnswer::Dismissed);
                     }),
                     state);

    // Connected before the window is presented, so that the first arrival of the focus can be
    // logged.
    logWhenTheKeyboardEnters(GTK_WIDGET(window), "Notification permission: the prompt has the keyboard");
    gtk_window_present(window);
    NSLog("Notification permission: asking the user whether \"%@\" may send notifications", applicationName);
}
