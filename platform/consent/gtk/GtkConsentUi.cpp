/*
 * Shows the consent notice and the preferences as GTK screens. Both paths close their old screen,
 * check that the style sheet is installed, build a body and buttons, wrap them in a ConsentCard
 * and hand that to a ConsentScreen. Owning the ConsentScreen is what keeps it up, so hiding means
 * dropping it. Answers travel back through the callbacks bound to the buttons.
 */
#include "consent/gtk/GtkConsentUi.h"

#include "consent/gtk/ConsentCard.h"
#include "consent/gtk/ConsentScreen.h"
#include "consent/gtk/PurposeList.h"

#include "foundation/NSLog.h"
#include "uikit/gtk/GtkWidgetPeer.h"

#include <gtk/gtk.h>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr ConsentScreenLog kNoticeLog{"consent: the notice is on screen", "consent: the notice has the keyboard",
                                      "consent: the notice is closed"};
constexpr ConsentScreenLog kPreferencesLog{"consent: the preferences are on screen",
                                           "consent: the preferences have the keyboard",
                                           "consent: the preferences are closed"};

class GtkConsentUi : public ConsentUi {
public:
    void showNotice(const std::shared_ptr<UIViewController>& container, const ConsentNoticeContent& content,
                    ConsentNoticeActions actions) override {
        // Goes first so the old screen returns the focus before the new one records where it was;
        // a failed attempt therefore leaves no notice up.
        notice_.reset();
        // Checked before any widget is created, so the early return has none to free.
        if (!installConsentStyle()) {
            NSLog("consent: there is no display; the notice is not shown");
            return;
        }
        GtkWidget* text = makeConsentLabel(content.text, nullptr);
        // Room for the scroll bar beside the text.
        gtk_widget_set_margin_end(text, 8);
        GtkWidget* agree = makeButton("Agree and close", std::move(actions.agree));
        GtkWidget* disagree = makeButton("Disagree and close", std::move(actions.disagree));
        GtkWidget* learnMore = makeButton("Learn more", std::move(actions.learnMore));
        ConsentCard card = makeConsentCard(content.title, text, {agree, disagree, learnMore});
        // Has to be set before the card moves into the screen, which focuses this widget as it is
        // shown; makeConsentCard leaves it null.
        card.defaultFocus = agree;

        auto screen = std::make_unique<ConsentScreen>(std::move(card), kNoticeLog);
        if (!screen->showOver(container)) {
            NSLog("consent: the UI container is not on screen; the notice is not shown");
            return;
        }
        // Stored only once shown: on the failure path above, the local screen is destroyed and
        // frees the card that was never attached.
        notice_ = std::move(screen);
    }

    void hideNotice() override { notice_.reset(); }

    void showPreferences(const std::shared_ptr<UIViewController>& controller, const std::string& title,
                         const std::vector<ConsentPurposeItem>& purposes, ConsentChoiceHandler onChoice) override {
        preferences_.reset();
        if (!installConsentStyle()) {
            NSLog("consent: there is no display; the preferences are not shown");
            return;
        }
        std::vector<std::pair<std::string, GtkWidget*>> switches;
        GtkWidget* list = makePurposeList(purposes, switches);
        // Room for the switches' focus rings at the edges, and for the scroll bar beside them.
        gtk_widget_set_margin_start(list, 4);
        gtk_widget_set_margin_end(list, 12);
        gtk_widget_set_margin_top(list, 4);
        gtk_widget_set_margin_bottom(list, 4);

        auto choose = std::make_shared<ConsentChoiceHandler>(std::move(onChoice));
        // Uses only the identifiers, whatever the switches show: with purposes a and b, Agree to
        // all reports both as true. The list is captured by copy because the local one ends with
        // this call.
        auto chooseAll = [choose, switches](bool enabled) {
            std::map<std::string, bool> choice;
            for (const auto& entry : switches) choice[entry.first] = enabled;
            if (*choose) (*choose)(choice);
        };
        GtkWidget* agreeAll = makeButton("Agree to all", [chooseAll] { chooseAll(true); });
        GtkWidget* disagreeAll = makeButton("Disagree to all", [chooseAll] { chooseAll(false); });
        // Reads the switches at the press and fills the map before the handler runs.
        GtkWidget* save = makeButton("Save", [choose, switches] {
            std::map<std::string, bool> choice;
            for (const auto& [id, toggle] : switches) choice[id] = gtk_switch_get_active(GTK_SWITCH(toggle));
            if (*choose) (*choose)(choice);
        });
        ConsentCard card = makeConsentCard(title, list, {agreeAll, disagreeAll, save});
        // Reading order: the first switch first, so Tab walks down the screen; Agree to all
        // without switches.
        std::vector<GtkWidget*> toggles;
        for (const auto& entry : switches) toggles.push_back(entry.second);
        card.focusOrder.insert(card.focusOrder.begin(), toggles.begin(), toggles.end());
        // front() has an element even without purposes, since the three buttons are already in the
        // order. With two switches the order is both switches, agreeAll, disagreeAll, save.
        card.defaultFocus = card.focusOrder.front();

        auto screen = std::make_unique<ConsentScreen>(std::move(card), kPreferencesLog);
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
    // Null while not shown. The two are independent, so opening the preferences leaves the notice
    // in place.
    std::unique_ptr<ConsentScreen> notice_;
    std::unique_ptr<ConsentScreen> preferences_;
};

}  // namespace

std::shared_ptr<ConsentUi> makeGtkConsentUi() { return std::make_shared<GtkConsentUi>(); }
