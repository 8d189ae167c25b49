/*
 * Works out car figures and upgrade prices from one shared configuration and a set of price rules.
 * For a figure, the car's id goes through the response curve to pick a slice of the value range,
 * and the level then picks a point inside that slice. Prices skip the curve and grow linearly with
 * id and level. The configuration is loaded on first use and then kept, while the price rules are
 * asked for again at each price call.
 */
#include "game/records/CarsConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace game {
namespace {

// A function-local static is built on the first call, so it is ready even when another static's
// initialiser asks for it. The reference lets callers replace the pointer itself.
std::shared_ptr<const CarsConfig>& InstanceSlot() {
    static std::shared_ptr<const CarsConfig> instance;
    return instance;
}

std::function<UpgradePriceRules()>& PriceRulesSlot() {
    static std::function<UpgradePriceRules()> source;
    return source;
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN counts as 0
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

std::int32_t FloorToInt(float value) {
    // Floors towards minus infinity, so -0.5 gives -1 where a plain cast would give 0.
    const float f = std::floor(value);
    // float(INT32_MAX) rounds up to 2^31, so the upper bound is exclusive.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

std::int32_t RoundToEven(float value) {
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    const float r = std::nearbyint(value);
    // The test is written negated so that NaN, which fails every comparison, also takes this exit.
    // Halves go to the even side: 2.5 gives 2 and 3.5 gives 4.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

const CarsConfig& CarsConfig::Instance() {
    auto& slot = InstanceSlot();
    if (!slot) {
        // The base class is named explicitly because this class's own Instance() hides it; an
        // unqualified call would recurse.
        const CarsConfig* asset = Dorvek::StaticConfig<CarsConfig>::Instance();
        auto loaded =
            asset != nullptr ? std::make_shared<CarsConfig>(*asset) : std::make_shared<CarsConfig>();
        // The curve is normalised on a private copy before it is published as const, which leaves
        // the loaded asset unchanged.
        loaded->curve.Normalize();
        slot = std::move(loaded);
    }
    // The reference is tied to the slot's current object, so don't hold it across SetInstance() or
    // ResetForTests().
    return *slot;
}

void CarsConfig::SetInstance(std::shared_ptr<const CarsConfig> config) {
    // The curve is not normalised here as it is on loading; the given configuration is used as it
    // stands.
    InstanceSlot() = std::move(config);
}

void CarsConfig::SetPriceRulesSource(std::function<UpgradePriceRules()> source) {
    PriceRulesSlot() = std::move(source);
}

UpgradePriceRules CarsConfig::PriceRules() {
    // The source is called anew each time, so changed rules apply to the next price. An empty
    // function falls back to the defaults.
    if (auto& source = PriceRulesSlot()) return source();
    return UpgradePriceRules{};
}

void CarsConfig::ResetForTests() {
    InstanceSlot().reset();
    PriceRulesSlot() = nullptr;
}

int CarsConfig::MaxLevel() {
    return Instance().overlap + 1;
}
int CarsConfig::MaxAcceleration() {
    return Instance().baseData.acceleration.y;
}
int CarsConfig::MaxSpeed() {
    return Instance().baseData.speed.y;
}
int CarsConfig::MaxHandling() {
    return Instance().baseData.handling.y;
}
int CarsConfig::MaxBrake() {
    return Instance().baseData.brake.y;
}
int CarsConfig::MaxNitros() {
    // Taken from regeneration, where y is the largest value; consumption runs downwards and has
    // its smallest value in y.
    return Instance().baseData.nosRegenerate.y;
}

// Slides a window of fixed width along the parameter's range, with the curve deciding how far. For
// 180..420 with count 20 and overlap 0 the width is 240 / 20 = 12: a curve value of 0 gives (180,
// 192) and a value of 1 gives (408, 420).
IntPair CarsConfig::GetParameterRange(IntPair parameter, const ResponseCurve& curve, int index) {
    const CarsConfig& config = Instance();
    const float x = static_cast<float>(parameter.x);
    const float y = static_cast<float>(parameter.y);
    const float t =
        config.count >= 2 ? static_cast<float>(index) / static_cast<float>(config.count - 1) : 0.0f;
    // Evaluated twice on purpose, as the figures were defined; both give the same value.
    const float aLow = Clamp01(curve.Evaluate(t));
    const float aHigh = Clamp01(curve.Evaluate(t));
    // Each step of overlap adds one more base width, so overlap 1 widens that window from 12 to 24
    // and neighbouring cars share values.
    const float span = static_cast<float>(parameter.y - parameter.x) / static_cast<float>(config.count) *
                       static_cast<float>(config.overlap + 1);
    const std::int32_t low = FloorToInt(x + ((y - span) - x) * aLow);
    const std::int32_t high = FloorToInt((x + span) + (y - (x + span)) * aHigh);
    return IntPair{low, high};
}

float CarsConfig::LevelLerp(int level) {
    const int maxLevel = MaxLevel();
    if (maxLevel <= 0) return 0.0f;  // a hostile overlap below 0; the top level is then level 0
    // Levels outside the range are pulled to its ends. With overlap 3 the top level is 4, so level
    // 2 gives 0.5 and level 9 gives 1.
    return static_cast<float>(std::clamp(level, 0, maxLevel)) / static_cast<float>(maxLevel);
}

int CarsConfig::GetParameter(IntPair parameter, const ResponseCurve& curve, int id, int level) {
    const IntPair slice = GetParameterRange(parameter, curve, id);
    const float f = LevelLerp(level);
    const std::int32_t v = FloorToInt(static_cast<float>(slice.x) +
                                      (static_cast<float>(slice.y) - static_cast<float>(slice.x)) * f);
    // std::clamp needs its lower bound first, and a pair such as 3000 to 1500 runs downwards,
    // hence the min and max.
    return std::clamp(v, std::min(parameter.x, parameter.y), std::max(parameter.x, parameter.y));
}

float CarsConfig::Factor(IntPair parameter, int value) {
    const std::int32_t range = parameter.y - parameter.x;
    // A pair that does not range at all has every value at its start.
    if (range == 0) return 0.0f;
    // For a downward pair both differences are negative, so x still maps to 0 and y to 1: 2250 in
    // (3000, 1500) gives -750 / -1500 = 0.5. Values outside the pair are not clamped.
    return static_cast<float>(value - parameter.x) / static_cast<float>(range);
}

// Adds a surcharge per car and a surcharge per car and level to the linear price. Car 3 at level 1
// with the pair (180, 420) and the default rules: 6 + 180 + 420 + 1.5 = 607.5, which rounds to the
// even 608.
int CarsConfig::UpgradePrice(IntPair price, int carId, int level, const UpgradePriceRules& rules) {
    const float main = static_cast<float>(carId * rules.mainPercent) / 100.0f;
    const float perLevel = static_cast<float>(carId * rules.levelPercent) / 100.0f;
    const float p = main + static_cast<float>(price.x) + static_cast<float>(price.y * level) +
                    perLevel * static_cast<float>(level);
    return RoundToEven(p);
}

namespace {
const CarsConfig& TheConfig() {
    return CarsConfig::Instance();
}
}  // namespace

// The id is used directly as the slot index, so 0 to count - 1 runs over the curve's input from 0
// to 1.
int CarsConfig::Values::GetAcceleration(int id, int level) {
    return GetParameter(TheConfig().baseData.acceleration, TheConfig().curve, id, level);
}
int CarsConfig::Values::GetSpeed(int id, int level) {
    return GetParameter(TheConfig().baseData.speed, TheConfig().curve, id, level);
}
int CarsConfig::Values::GetHandling(int id, int level) {
    return GetParameter(TheConfig().baseData.handling, TheConfig().curve, id, level);
}
int CarsConfig::Values::GetBrake(int id, int level) {
    return GetParameter(TheConfig().baseData.brake, TheConfig().curve, id, level);
}
int CarsConfig::Values::GetNosConsumption(int id, int level) {
    return GetParameter(TheConfig().baseData.nosConsumption, TheConfig().curve, id, level);
}
int CarsConfig::Values::GetNosRegenerate(int id, int level) {
    return GetParameter(TheConfig().baseData.nosRegenerate, TheConfig().curve, id, level);
}

float CarsConfig::Factors::GetAcceleration(int id, int level) {
    // Starts from the floored integer figure, so the factor moves in whole-unit steps: 186 in
    // (180, 420) gives 0.025.
    return Factor(TheConfig().baseData.acceleration, Values::GetAcceleration(id, level));
}
float CarsConfig::Factors::GetSpeed(int id, int level) {
    return Factor(TheConfig().baseData.speed, Values::GetSpeed(id, level));
}
float CarsConfig::Factors::GetHandling(int id, int level) {
    return Factor(TheConfig().baseData.handling, Values::GetHandling(id, level));
}

int CarsConfig::Prices::GetAcceleration(int carId, int level) {
    // The level is not clamped for prices as it is for figures, so the price keeps following the
    // formula beyond MaxLevel().
    return UpgradePrice(TheConfig().priceData.acceleration, carId, level, PriceRules());
}
int CarsConfig::Prices::GetSpeed(int carId, int level) {
    return UpgradePrice(TheConfig().priceData.speed, carId, level, PriceRules());
}
int CarsConfig::Prices::GetHandling(int carId, int level) {
    return UpgradePrice(TheConfig().priceData.handling, carId, level, PriceRules());
}
int CarsConfig::Prices::GetBrake(int carId, int level) {
    return UpgradePrice(TheConfig().priceData.brake, carId, level, PriceRules());
}
int CarsConfig::Prices::GetNitros(int carId, int level) {
    return UpgradePrice(TheConfig().priceData.nitros, carId, level, PriceRules());
}

namespace {
// base + R(carId * percent * factor / 100), the product in integers and the division in floats.
int OptionPrice(int base, int carId, int percent, int factor) {
    // Only the surcharge is rounded. Turbo for car 3 under the default rules: 3 * 200 * 7 / 100 =
    // 42, plus 500 gives 542.
    return base + RoundToEven(static_cast<float>(carId * percent * factor) / 100.0f);
}
}  // namespace

int CarsConfig::Prices::GetTurbo(int carId) {
    // The rules are fetched once, so the base price and the percentage come from the same set.
    const auto rules = PriceRules();
    return OptionPrice(rules.turbo, carId, rules.mainPercent, 7);
}
int CarsConfig::Prices::GetBackfire(int carId) {
    const auto rules = PriceRules();
    return OptionPrice(rules.backfire, carId, rules.mainPercent, 7);
}
int CarsConfig::Prices::GetArcade(int carId) {
    const auto rules = PriceRules();
    return OptionPrice(rules.arcade, carId, rules.mainPercent, 1);
}
int CarsConfig::Prices::GetDrift(int carId) {
    const auto rules = PriceRules();
    return OptionPrice(rules.drift, carId, rules.mainPercent, 1);
}
int CarsConfig::Prices::GetSimulation(int carId) {
    const auto rules = PriceRules();
    return OptionPrice(rules.simulation, carId, rules.mainPercent, 1);
}

}  // namespace game
