#pragma once
// A ghost run made up for tests: a car at a steady speed through the given checkpoints in order, its
// pose sampled at the sync rate, from the first checkpoint to just past the last.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "server/common/GhostRecord.h"

namespace dorvek::test {

inline ghost::Record DriveThrough(const std::vector<std::array<float, 3>>& points, float speed,
                                  std::uint8_t mission) {
    ghost::Record r;
    r.mission = mission;
    r.carId = 2;
    r.checkpoints = static_cast<std::uint8_t>(points.size() - 1);
    const float step = speed / ghost::kSamplesPerSecond;
    std::size_t leg = 0;
    float along = 0.0f;  // metres into the current leg
    for (;;) {
        const auto& a = points[leg];
        const auto& b = points[leg + 1];
        const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (along > length) {
            if (leg + 2 >= points.size()) break;
            along -= length;
            ++leg;
            continue;
        }
        const float t = length > 0.0f ? along / length : 0.0f;
        const float yaw = std::atan2(d[0], d[2]);
        ghost::Sample s;
        s.position = {a[0] + d[0] * t, a[1] + d[1] * t + 0.5f, a[2] + d[2] * t};
        s.rotation = {0.0f, std::sin(yaw / 2), 0.0f, std::cos(yaw / 2)};
        r.samples.push_back(s);
        along += step;
    }
    // One sample past the last checkpoint, as the game records the step it crossed the gate on.
    ghost::Sample last = r.samples.back();
    last.position = {points.back()[0], points.back()[1] + 0.5f, points.back()[2]};
    r.samples.push_back(last);
    return r;
}

}  // namespace dorvek::test
