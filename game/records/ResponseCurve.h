#pragma once
// A keyed response curve: cubic Hermite segments between keys, each key with its own in and out
// tangent. Outside the first and last key the curve holds the end value. Evaluation is single
// precision throughout, because upgrade figures are floored from it and every device must agree.

#include <vector>

#include "engine/core/Json.h"

namespace game {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    bool operator==(const CurveKey&) const = default;
};
DORVEK_RECORD(CurveKey, time, value, inTangent, outTangent)

class ResponseCurve {
  public:
    std::vector<CurveKey> keys;

    // (0,0) to (1,1) with flat tangents: 3t^2 - 2t^3 on 0..1.
    static ResponseCurve EaseInOut();

    // 0 without keys; the key's value with one key; keys are expected in ascending time (Normalize).
    float Evaluate(float t) const;
    // Sorts the keys by time and drops keys whose time is not a finite number; for authored data.
    void Normalize();

    bool operator==(const ResponseCurve&) const = default;
};
DORVEK_RECORD(ResponseCurve, keys)

}  // namespace game
