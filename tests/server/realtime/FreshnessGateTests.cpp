// Past capacity a server thread drops the oldest relays unhandled, so rooms hear fresh states; a short
// burst that drains within the interval loses nothing.
#include <gtest/gtest.h>

#include "server/realtime/FreshnessGate.h"

using dorvek::realtime::FreshnessGate;

namespace {
constexpr std::int64_t kMs = 1'000'000;
}

TEST(FreshnessGate, DropsOnlyWhileAQueueStandsLongerThanTheInterval) {
    struct Step {
        std::int64_t now;
        std::int64_t age;  // -1: no receive time known
        bool admitted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"fresh relays always pass", {{100 * kMs, 1 * kMs, true}, {101 * kMs, 5 * kMs, true}}},
        {"a burst that drains within the interval passes whole",
         {{100 * kMs, 20 * kMs, true},
          {105 * kMs, 12 * kMs, true},
          {109 * kMs, 2 * kMs, true},
          {112 * kMs, 6 * kMs, true}}},
        {"a standing queue: old relays dropped after the interval, fresh ones still pass",
         {{100 * kMs, 8 * kMs, true},
          {110 * kMs, 9 * kMs, true},
          {110 * kMs + 1, 9 * kMs, false},
          {111 * kMs, 30 * kMs, false},
          {111 * kMs, 4 * kMs, true},
          // Fresh again: a new interval starts before anything is dropped.
          {112 * kMs, 9 * kMs, true}}},
        {"no receive time is never dropped",
         {{100 * kMs, 50 * kMs, true}, {200 * kMs, -1, true}, {200 * kMs + 1, 50 * kMs, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshnessGate gate(5 * kMs, 10 * kMs);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(gate.Admit(s.age < 0 ? 0 : s.now - s.age, s.now), s.admitted) << "step " << i;
        }
    }
}
