// What arrives faster than the main thread can take it in waits its turn below drawing, so that
// the window still draws between the turns; the clock is the test's own, each item costs what
// the test says.
#include "webview/PacedIntake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

gint64 fakeNow = 0;
gint64 fakeClock() { return fakeNow; }

// The toolkit's frame clock: due a frame's time after the last frame, and then drawn before
// anything of lower priority runs.
constexpr int kDrawingPriority = G_PRIORITY_HIGH_IDLE + 20;
constexpr gint64 kFrame = PacedIntake<int>::kFrameMicroseconds;

struct FrameClock {
    GSource source;
    gint64 lastFrame;
    std::vector<gint64>* frames;
};

gboolean frameDue(GSource* source, gint* timeout) {
    *timeout = 0;
    return fakeNow - reinterpret_cast<FrameClock*>(source)->lastFrame >= kFrame;
}
gboolean frameDueNow(GSource* source) { return fakeNow - reinterpret_cast<FrameClock*>(source)->lastFrame >= kFrame; }
gboolean drawFrame(GSource* source, GSourceFunc, gpointer) {
    auto* clock = reinterpret_cast<FrameClock*>(source);
    clock->lastFrame = fakeNow;
    clock->frames->push_back(fakeNow);
    return G_SOURCE_CONTINUE;
}
GSourceFuncs frameClockFuncs = {frameDue, frameDueNow, drawFrame, nullptr, nullptr, nullptr};

class PacedIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { fakeNow = 1'000'000; }
    void TearDown() override { stopDrawing(); }

    // Each item takes `cost` microseconds of the main thread; what it is handed is noted.
    PacedIntake<int> intakeCosting(gint64 cost) {
        return PacedIntake<int>(
            [this, cost](int item) {
                fakeNow += cost;
                items.push_back(item);
            },
            fakeClock);
    }
    void startDrawing() {
        clock_ = g_source_new(&frameClockFuncs, sizeof(FrameClock));
        auto* clock = reinterpret_cast<FrameClock*>(clock_);
        clock->lastFrame = fakeNow;
        clock->frames = &frames;
        g_source_set_priority(clock_, kDrawingPriority);
        g_source_attach(clock_, nullptr);
    }
    void stopDrawing() {
        if (!clock_) return;
        g_source_destroy(clock_);
        g_source_unref(std::exchange(clock_, nullptr));
    }
    void runLoopOnce() { g_main_context_iteration(nullptr, FALSE); }
    void runUntilTakenIn(const PacedIntake<int>& intake) {
        for (int turns = 0; intake.waiting() && turns < 100000; ++turns) runLoopOnce();
    }

    std::vector<int> items;
    std::vector<gint64> frames;

private:
    GSource* clock_ = nullptr;
};

TEST_F(PacedIntakeTest, ItemsRunAtOnceWhileTheyTakeLittleOfTheFrame) {
    auto intake = intakeCosting(1000);
    for (int i = 0; i < 4; ++i) intake.take(i);
    EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3}));
    intake.take(4);  // four milliseconds of this frame are spent
    EXPECT_EQ(intake.waiting(), 1u);
    runUntilTakenIn(intake);
    // In the next frame's time, and with nothing waiting, items run at once again.
    fakeNow += kFrame + 1;
    intake.take(5);
    EXPECT_EQ(items.back(), 5);
    EXPECT_EQ(intake.waiting(), 0u);
}

TEST_F(PacedIntakeTest, AFloodIsTakenInTurnsThatLetEveryFrameBeDrawnWhenDue) {
    for (const gint64 cost : {gint64{30000}, gint64{15000}, gint64{1000}, gint64{100}}) {
        SCOPED_TRACE("items of " + std::to_string(cost) + " us");
        items.clear();
        frames.clear();
        auto intake = intakeCosting(cost);
        const gint64 start = fakeNow;
        startDrawing();
        for (int i = 0; i < 200; ++i) intake.take(i);
        runUntilTakenIn(intake);
        stopDrawing();

        std::vector<int> inOrder(200);
        for (int i = 0; i < 200; ++i) inOrder[i] = i;
        EXPECT_EQ(items, inOrder);
        // A frame is late by at most what was already running when it fell due: a turn's worth,
        // or one item that takes longer.
        const gint64 latest = kFrame + std::max(PacedIntake<int>::kTurnMicroseconds, cost);
        gint64 last = start;
        for (gint64 frame : frames) {
            EXPECT_LE(frame - last, latest);
            last = frame;
        }
        EXPECT_LE(fakeNow - last, latest);
    }
}

TEST_F(PacedIntakeTest, AnItemThatArrivesWhileOthersWaitGoesBehindThem) {
    auto intake = intakeCosting(5000);
    intake.take(0);
    intake.take(1);
    fakeNow += PacedIntake<int>::kFrameMicroseconds + 1;  // a fresh frame, but 1 still waits
    intake.take(2);
    EXPECT_EQ(items, (std::vector<int>{0}));
    runUntilTakenIn(intake);
    EXPECT_EQ(items, (std::vector<int>{0, 1, 2}));
}

TEST_F(PacedIntakeTest, WhatWaitsWhenItIsDroppedIsNeverHandedOn) {
    auto intake = intakeCosting(5000);
    for (int i = 0; i < 5; ++i) intake.take(i);
    intake.dropWaiting();
    for (int i = 0; i < 10; ++i) runLoopOnce();
    EXPECT_EQ(items, (std::vector<int>{0}));
    // And the intake goes on as before.
    fakeNow += PacedIntake<int>::kFrameMicroseconds + 1;
    intake.take(9);
    EXPECT_EQ(items, (std::vector<int>{0, 9}));
}

}  // namespace
