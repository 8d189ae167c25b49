#include "game/online/SenderPace.h"

#include <algorithm>

namespace game {

namespace {

struct Budget {
    double perSecond;
    double burst;
};

// Chat: a line a second, five at once (a player tapping quickly). Introductions: one each 2 s, two at
// once (a reconnect right after a join).
constexpr Budget kBudgets[] = {{1.0, 5.0}, {0.5, 2.0}};

}  // namespace

bool SenderPace::Allow(int seat, Kind kind, double now) {
    if (seat < 0 || seat >= kSeats) return false;
    const Budget& budget = kBudgets[static_cast<int>(kind)];
    Bucket& b = buckets_[static_cast<std::size_t>(seat)][static_cast<std::size_t>(kind)];
    if (b.tokens < 0) {
        b.tokens = budget.burst;
        b.last = now;
    }
    b.tokens = std::min(budget.burst, b.tokens + std::max(0.0, now - b.last) * budget.perSecond);
    b.last = now;
    if (b.tokens < 1.0) {
        ++dropped_;
        return false;
    }
    b.tokens -= 1.0;
    return true;
}

void SenderPace::Forget(int seat) {
    if (seat < 0 || seat >= kSeats) return;
    buckets_[static_cast<std::size_t>(seat)] = {};
}

}  // namespace game
