#pragma once
// Every performance figure and upgrade price of every car. No car has a table of its own: all share six
// value ranges, five price pairs and one response curve, and a car's place in the line-up (its id)
// picks the slice of each range it covers. Neighbouring slices overlap, so a fully upgraded cheap car
// can beat a new expensive one. Arithmetic is single precision in a fixed order: prices and figures
// are compared between players, so every device must compute the very same integers.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Json.h"
#include "framework/StaticConfig.h"
#include "game/records/ResponseCurve.h"

namespace game {

// An integer pair (x, y). In UpgradeModel x is the weakest car at level 0 and y the strongest car at
// the top level (it may run downwards); in PriceModel x is the base price and y the price per level.
struct IntPair {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const IntPair&) const = default;
};
DORVEK_RECORD(IntPair, x, y)

struct UpgradeModel {
    IntPair acceleration{70, 300};
    IntPair speed{180, 420};
    IntPair handling{50, 220};
    IntPair brake{1500, 4000};
    IntPair nosRegenerate{100, 500};     // hundredths per second
    IntPair nosConsumption{3000, 1500};  // hundredths per second; smaller is better
};
DORVEK_RECORD(UpgradeModel, acceleration, speed, handling, brake, nosRegenerate, nosConsumption)

struct PriceModel {
    IntPair acceleration{70, 300};
    IntPair speed{180, 420};
    IntPair handling{50, 220};
    IntPair brake{1500, 4000};
    IntPair nitros{100, 500};
};
DORVEK_RECORD(PriceModel, acceleration, speed, handling, brake, nitros)

// The price percentages and option base prices, from the installed source: the downloaded
// configuration's "upgrades" record once the configuration has initialised (tools and tests set their
// own); these defaults, which are also that record's, before.
struct UpgradePriceRules {
    std::int32_t mainPercent = 200;
    std::int32_t levelPercent = 50;
    std::int32_t arcade = 50;
    std::int32_t drift = 100;
    std::int32_t simulation = 100;
    std::int32_t turbo = 500;
    std::int32_t backfire = 300;
};

class CarsConfig : public Dorvek::StaticConfig<CarsConfig> {
  public:
    static constexpr const char* kAssetName = "CarsConfig";

    UpgradeModel baseData;
    PriceModel priceData;
    ResponseCurve curve = ResponseCurve::EaseInOut();
    std::int32_t count = 20;
    std::int32_t overlap = 0;

    // The asset "Configs/CarsConfig", loaded on first use; the constructor defaults when it is missing
    // or malformed (logged), so the figures never depend on a null check.
    static const CarsConfig& Instance();
    // Replaces the instance (tests, tools); nullptr drops it so the next Instance() loads the asset.
    static void SetInstance(std::shared_ptr<const CarsConfig> config);
    static void SetPriceRulesSource(std::function<UpgradePriceRules()> source);
    static UpgradePriceRules PriceRules();
    static void ResetForTests();

    static int MaxLevel();
    static int MaxAcceleration();
    static int MaxSpeed();
    static int MaxHandling();
    static int MaxBrake();
    static int MaxNitros();

    // The (low, high) pair that car slot `index` covers of `parameter`, with the instance's count and
    // overlap.
    static IntPair GetParameterRange(IntPair parameter, const ResponseCurve& curve, int index);

    struct Values {
        static int GetAcceleration(int id, int level);
        static int GetSpeed(int id, int level);
        static int GetHandling(int id, int level);
        static int GetBrake(int id, int level);
        static int GetNosConsumption(int id, int level);
        static int GetNosRegenerate(int id, int level);
    };
    // Where a value lies between its pair's x (0) and y (1).
    struct Factors {
        static float GetAcceleration(int id, int level);
        static float GetSpeed(int id, int level);
        static float GetHandling(int id, int level);
    };
    // Money price of raising the stored `level` by one.
    struct Prices {
        static int GetAcceleration(int carId, int level);
        static int GetSpeed(int carId, int level);
        static int GetHandling(int carId, int level);
        static int GetBrake(int carId, int level);
        static int GetNitros(int carId, int level);
        // Option prices: turbo and exhaust flame in Money, the drive modes in Gold.
        static int GetTurbo(int carId);
        static int GetBackfire(int carId);
        static int GetArcade(int carId);
        static int GetDrift(int carId);
        static int GetSimulation(int carId);
    };

    // The pieces of the rules above, exposed for the tool and the tests.
    static int GetParameter(IntPair parameter, const ResponseCurve& curve, int id, int level);
    static float LevelLerp(int level);
    static float Factor(IntPair parameter, int value);
    static int UpgradePrice(IntPair price, int carId, int level, const UpgradePriceRules& rules);
};

DORVEK_RECORD(CarsConfig, baseData, priceData, curve, count, overlap)

// Single-precision floor to int32 (an infinite or out-of-range result gives the most negative int32),
// and rounding to the nearest int32 with halves to the even neighbour.
std::int32_t FloorToInt(float value);
std::int32_t RoundToEven(float value);

}  // namespace game
