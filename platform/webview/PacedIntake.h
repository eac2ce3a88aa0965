#pragma once

#include <glib.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

// Hands on what arrives, in order, without letting it keep the main loop from drawing. At once
// while nothing waits and what ran at once has taken at most a few milliseconds a frame (a
// budget that fills as time passes and that each item run at once spends, past zero if it takes
// longer); otherwise from the main loop just below the toolkit's drawing, a few milliseconds'
// worth a turn (at least one item, however long it takes). However fast items arrive, and
// however long each takes, a frame falls due between two turns at the latest.
template <typename Item>
class PacedIntake {
public:
    using Handler = std::function<void(Item)>;
    using Clock = gint64 (*)();  // microseconds, monotonic

    // Drawing runs at G_PRIORITY_HIGH_IDLE + 20; the toolkit's own idle work at G_PRIORITY_DEFAULT_IDLE.
    static constexpr int kTurnPriority = G_PRIORITY_HIGH_IDLE + 30;
    static constexpr gint64 kTurnMicroseconds = 4000;
    static constexpr gint64 kFrameMicroseconds = 16667;

    explicit PacedIntake(Handler handOn, Clock now = g_get_monotonic_time) : handOn_(std::move(handOn)), now_(now) {}
    ~PacedIntake() { dropWaiting(); }
    PacedIntake(const PacedIntake&) = delete;
    PacedIntake& operator=(const PacedIntake&) = delete;

    void take(Item item) {
        const gint64 start = now_();
        // The time since the budget was last filled, at its share of a frame; not the time items took at once.
        budget_ = std::min(kTurnMicroseconds, budget_ + (start - filledUpTo_) * kTurnMicroseconds / kFrameMicroseconds);
        filledUpTo_ = start;
        if (waiting_.empty() && budget_ > 0) {
            handOn_(std::move(item));
            filledUpTo_ = now_();
            budget_ -= filledUpTo_ - start;
            return;
        }
        waiting_.push_back(std::move(item));
        if (!turnSource_) turnSource_ = g_idle_add_full(kTurnPriority, turn, this, nullptr);
    }

    // What waits is let go without being handed on.
    void dropWaiting() {
        if (turnSource_) g_source_remove(std::exchange(turnSource_, 0));
        waiting_.clear();
    }

    size_t waiting() const { return waiting_.size(); }

private:
    static gboolean turn(gpointer data) {
        auto* self = static_cast<PacedIntake*>(data);
        const gint64 turnEnds = self->now_() + kTurnMicroseconds;
        do {
            Item item = std::move(self->waiting_.front());
            self->waiting_.pop_front();
            self->handOn_(std::move(item));
        } while (!self->waiting_.empty() && self->now_() < turnEnds);
        if (!self->waiting_.empty()) return G_SOURCE_CONTINUE;
        self->turnSource_ = 0;
        return G_SOURCE_REMOVE;
    }

    Handler handOn_;
    Clock now_;
    std::deque<Item> waiting_;
    gint64 budget_ = kTurnMicroseconds;  // microseconds that may still run at once
    gint64 filledUpTo_ = now_();
    guint turnSource_ = 0;
};
