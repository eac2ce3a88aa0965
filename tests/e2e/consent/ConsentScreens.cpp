#include "ConsentScreens.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

const ConsentScreenLines kNoticeScreen{"consent: the notice is on screen", "consent: the notice has the keyboard",
                                       "consent: the notice is closed"};
const ConsentScreenLines kPreferencesScreen{"consent: the preferences are on screen",
                                            "consent: the preferences have the keyboard",
                                            "consent: the preferences are closed"};

namespace {

// The card's style: its padding, its widest measure, its margin to the window's edges.
constexpr int kPadding = 28;
constexpr int kMeasure = 560;
constexpr int kMargin = 16;

bool isWhite(const Screenshot& shot, int x, int y) {
    Rgb p = shot.pixel(x, y);
    return p.r > 235 && p.g > 235 && p.b > 235;
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A band across the middle of the body, clear of the title and the buttons at every size the
// tests use.
Card bodyBand(const Card& card) {
    return {card.x + kPadding, card.y + card.height * 60 / 100, card.width - 2 * kPadding - 12, card.height * 15 / 100};
}

int differingPixels(const Screenshot& a, const Screenshot& b, const Card& area) {
    int count = 0;
    for (int y = area.y; y < area.bottom(); ++y)
        for (int x = area.x; x < area.right(); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y), 40)) ++count;
    return count;
}

}  // namespace

bool waitUntilReady(HostHarness& host, const ConsentScreenLines& screen, size_t from) {
    return host.waitForLine(screen.shown, 20s, from) && host.waitForLine(screen.keyboard, 20s, from);
}

int Card::lastButtonX() const { return right() - kPadding - 20; }
int Card::lastButtonY() const { return bottom() - kPadding - 12; }

std::optional<Card> cardOn(const Screenshot& shot) {
    if (!shot.valid()) return std::nullopt;
    // The scrim darkens everything but the card, which is centred, so it crosses the middle row;
    // its left padding is white from its top to its bottom.
    const int middle = shot.height() / 2;
    int left = 0;
    while (left < shot.width() && !isWhite(shot, left, middle)) ++left;
    int right = shot.width() - 1;
    while (right > left && !isWhite(shot, right, middle)) --right;
    const int column = left + kPadding / 2;
    int top = middle, bottom = middle;
    while (top > 0 && isWhite(shot, column, top - 1)) --top;
    while (bottom < shot.height() - 1 && isWhite(shot, column, bottom + 1)) ++bottom;
    Card card{left, top, right - left + 1, bottom - top + 1};
    if (card.width < 200 || card.height < 100) return std::nullopt;
    return card;
}

bool showsSwitches(const Screenshot& shot, const Card& card) {
    // The track of a switch that is off: rows of its colour, wider than any stroke of text.
    const Rgb track{0xe1, 0xde, 0xdb};
    int rows = 0;
    for (int y = card.y; y < card.bottom(); ++y) {
        int run = 0, longest = 0;
        for (int x = card.x; x < card.right(); ++x) {
            run = near(shot.pixel(x, y), track, 4) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 16) ++rows;
    }
    return rows >= 10;
}

std::optional<Card> waitForCard(HostHarness& host, const std::string& name,
                                const std::function<bool(const Screenshot&, const Card&)>& wanted) {
    std::optional<Card> found;
    host.waitForScreen(name, [&](const Screenshot& shot) {
        found = cardOn(shot);
        if (found && wanted && !wanted(shot, *found)) found.reset();
        return found.has_value();
    });
    return found;
}

bool waitForNoCard(HostHarness& host, const std::string& name) {
    return host.waitForScreen(name, [](const Screenshot& shot) { return !cardOn(shot); });
}

void expectWholeOnScreen(const Card& card, ScreenSize screen) {
    EXPECT_GE(card.x, 1);
    EXPECT_GE(card.y, 1);
    EXPECT_LE(card.right(), screen.width - 1);
    EXPECT_LE(card.bottom(), screen.height - 1);
    EXPECT_NEAR(card.width, std::min(kMeasure, screen.width - 2 * kMargin), 2);
}

void expectBodyScrolls(HostHarness& host, const Card& card, const std::string& name) {
    Screenshot before = host.screenshot(name + "-before-scrolling");
    const Card band = bodyBand(card);
    host.sendKeys({"Page_Down"});
    EXPECT_TRUE(host.waitForScreen(name + "-scrolled", [&](const Screenshot& shot) {
        return differingPixels(before, shot, band) > 200;
    })) << "the body did not move";
    auto after = cardOn(host.screenshot(name + "-scrolled"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->y, card.y);
    EXPECT_EQ(after->height, card.height) << "the card moved instead of its body";
}
