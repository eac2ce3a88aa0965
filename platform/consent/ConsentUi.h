#pragma once

#include "uikit/UIViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ConsentNoticeContent {
    std::string title;
    std::string text;
};

struct ConsentPurposeItem {
    std::string id;
    std::string name;
    std::string description;
    bool enabled = false;  // the switch's state when the screen opens
};

// What the user answered on the notice.
struct ConsentNoticeActions {
    std::function<void()> agree;
    std::function<void()> disagree;
    std::function<void()> learnMore;
};

// The state of every switch when the user closed the preferences screen with a choice.
using ConsentChoiceHandler = std::function<void(const std::map<std::string, bool>& enabledById)>;

// The client's screens. Called on the main thread only; handlers run there too. Showing a screen
// that is already shown replaces it; hiding one that is not shown does nothing.
class ConsentUi {
public:
    virtual ~ConsentUi() = default;

    virtual void showNotice(const std::shared_ptr<UIViewController>& container, const ConsentNoticeContent& content,
                            ConsentNoticeActions actions) = 0;
    virtual void hideNotice() = 0;

    // Over the controller's view, or in a window of its own over the key window when there is
    // no controller.
    virtual void showPreferences(const std::shared_ptr<UIViewController>& controller, const std::string& title,
                                 const std::vector<ConsentPurposeItem>& purposes, ConsentChoiceHandler onChoice) = 0;
    virtual void hidePreferences() = 0;
};
