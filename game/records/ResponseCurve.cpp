/*
 * Evaluates a keyed curve by clamping outside the key range, binary-searching for the segment
 * around t and blending its two keys. The search needs ascending times and nothing here checks
 * them, so unsorted keys must go through Normalize first.
 */
#include "game/records/ResponseCurve.h"

#include <algorithm>
#include <cmath>

namespace game {

ResponseCurve ResponseCurve::EaseInOut() {
    ResponseCurve curve;
    curve.keys = {CurveKey{0.0f, 0.0f, 0.0f, 0.0f}, CurveKey{1.0f, 1.0f, 0.0f, 0.0f}};
    return curve;
}

float ResponseCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    // The negated comparison also catches a NaN t, which would otherwise make the search return
    // end().
    if (keys.size() == 1 || !(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;

    // First segment whose end lies beyond t.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float value, const CurveKey& key) { return value < key.time; });
    const CurveKey& k0 = *(next - 1);
    const CurveKey& k1 = *next;
    const float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value;
    // An infinite tangent is a step: the segment holds its start value.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    // Tangents are slopes per unit of time, so dt rescales them to the segment's 0..1 parameter.
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

void ResponseCurve::Normalize() {
    // Must precede the sort: a NaN time would break the ordering it relies on.
    std::erase_if(keys, [](const CurveKey& k) { return !std::isfinite(k.time); });
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

}  // namespace game
