// dorvek-tool cars [--main-percent M] [--level-percent L]: every car's figures and upgrade prices at
// every level, as one tab-separated table with a header line. M and L are the remote configuration's
// price percentages (its defaults when not given). Designers use it to check a line-up before it ships.

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "game/cars/Factory.h"
#include "game/records/CarsConfig.h"
#include "game/records/PriceCurrency.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

int Cars(const std::vector<std::string>& args) {
    game::UpgradePriceRules rules;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return PrintUsage("cars");
        int value = 0;
        if (!ParseInt(args[i + 1], value)) return PrintUsage("cars");
        if (args[i] == "--main-percent") {
            rules.mainPercent = value;
        } else if (args[i] == "--level-percent") {
            rules.levelPercent = value;
        } else {
            return PrintUsage("cars");
        }
    }
    game::CarsConfig::SetPriceRulesSource([rules] { return rules; });

    using V = game::CarsConfig::Values;
    using P = game::CarsConfig::Prices;
    const auto cars = game::Factory::Cars::GetAll();
    // Without an index the table still shows every slot of the configuration.
    const int carCount = cars.empty() ? game::CarsConfig::Instance().count : static_cast<int>(cars.size());
    const int maxLevel = game::CarsConfig::MaxLevel();
    std::printf(
        "car\tname\tprice\tlevel\tacceleration\tspeed\thandling\tbrake\tnosRegenerate\tnosConsumption\t"
        "accelerationPrice\tspeedPrice\thandlingPrice\tbrakePrice\tnitrosPrice\n");
    for (int id = 0; id < carCount; ++id) {
        std::string name = "-";
        std::string price = "-";
        if (!cars.empty()) {
            name = game::Factory::Cars::GetName(id);
            const game::Price p = game::Factory::Cars::GetPrice(id);
            price = std::string(game::CurrencyName(p.currency)) + " " + std::to_string(p.value);
        }
        for (int level = 0; level <= maxLevel; ++level) {
            std::printf("%d\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d", id, name.c_str(), price.c_str(), level,
                        V::GetAcceleration(id, level), V::GetSpeed(id, level), V::GetHandling(id, level),
                        V::GetBrake(id, level), V::GetNosRegenerate(id, level),
                        V::GetNosConsumption(id, level));
            // The top level has nothing left to buy.
            if (level < maxLevel) {
                std::printf("\t%d\t%d\t%d\t%d\t%d\n", P::GetAcceleration(id, level), P::GetSpeed(id, level),
                            P::GetHandling(id, level), P::GetBrake(id, level), P::GetNitros(id, level));
            } else {
                std::printf("\t-\t-\t-\t-\t-\n");
            }
        }
    }
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND(
    "cars", "[--main-percent M] [--level-percent L]   figures and upgrade prices of every car and level",
    Cars);

}  // namespace dorvek::tool
