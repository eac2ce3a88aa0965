#pragma once

// The consent screens as a test sees them: the lines the host logs as they come and go, and the
// white card each draws centred over the game.
#include "HostHarness.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

struct ConsentScreenLines {
    std::string shown;
    std::string keyboard;
    std::string closed;
};
extern const ConsentScreenLines kNoticeScreen;
extern const ConsentScreenLines kPreferencesScreen;

// Waits until the screen is drawn and keys reach it, both said after the line `from`.
bool waitUntilReady(HostHarness& host, const ConsentScreenLines& screen, size_t from = 0);

// Where a card is on a screenshot.
struct Card {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    // A point inside the last button of the card's row, at its bottom right corner.
    int lastButtonX() const;
    int lastButtonY() const;
};

std::optional<Card> cardOn(const Screenshot& shot);
// The preferences' own content: a switch per purpose, at least one of them in view.
bool showsSwitches(const Screenshot& shot, const Card& card);

// Takes screenshots until one shows a card (that shows what is wanted); nothing when the time
// runs out first.
std::optional<Card> waitForCard(HostHarness& host, const std::string& name,
                                const std::function<bool(const Screenshot&, const Card&)>& wanted = {});
bool waitForNoCard(HostHarness& host, const std::string& name);

// The card is whole on the screen, as wide as the screen allows up to its measure.
void expectWholeOnScreen(const Card& card, ScreenSize screen);
// Page Down moves the body of the card (the screen has the keyboard); its frame stays.
void expectBodyScrolls(HostHarness& host, const Card& card, const std::string& name);
