/*
 * Reads the routes asset into one PlaygroundRoutes value and shares it with the whole program. The
 * first Get runs Load, which fills the struct section by section and logs what it cannot read.
 * Later calls return the same object, and Road searches its map by mission name.
 */
#include "game/gameplay/PlaygroundRoutes.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace game {

namespace {
std::vector<glm::vec3> Points(const engine::Json& j) {
    std::vector<glm::vec3> out;
    // Anything but an array gives an empty list, not an error.
    if (j.is_array())
        for (const auto& p : j) out.push_back(engine::JsonVec3(p));
    return out;
}

PlaygroundRoutes Load() {
    PlaygroundRoutes r;
    auto json = engine::Assets::ReadJson("Scenes/Playground/Routes");
    if (!json || !json->is_object()) {
        engine::Log::Error(
            "[Playground] the routes asset \"Scenes/Playground/Routes\" is missing or malformed");
        return r;
    }
    const engine::Json& j = *json;
    try {
        // Road names are matched against the MissionTypeName of each type. A name that matches
        // none is skipped without a log, and a mission without a road gets no map entry, which is
        // why Road can return nullptr.
        if (j.contains("roads"))
            for (const auto& [name, points] : j["roads"].items())
                for (int i = 0; i < MissionTypeCount; ++i)
                    if (MissionTypeName(static_cast<MissionType>(i)) == name)
                        r.roads[static_cast<MissionType>(i)] = Points(points);
        // Stands in for a missing section, so the lookups below still have an object to read from.
        const engine::Json empty = engine::Json::object();
        const auto& soccer = j.value("soccer", empty);
        r.ball = engine::JsonVec3(soccer.value("ball", engine::Json()));
        r.goal = engine::JsonVec3(soccer.value("goal", engine::Json()));
        r.ownGoal = engine::JsonVec3(soccer.value("own", engine::Json()));
        for (const auto& b : j.value("baskets", engine::Json::array()))
            r.baskets.push_back({engine::JsonVec3(b.value("launch", engine::Json())),
                                 engine::JsonVec3(b.value("hoop", engine::Json()))});
        const auto& bowling = j.value("bowling", empty);
        r.bowlingStart = engine::JsonVec3(bowling.value("start", engine::Json()));
        r.bowlingHead = engine::JsonVec3(bowling.value("head", engine::Json()));
        const auto& jump = j.value("jump", empty);
        r.jumpStart = engine::JsonVec3(jump.value("start", engine::Json()));
        r.jumpEnd = engine::JsonVec3(jump.value("end", engine::Json()));
        const auto& speed = j.value("speed", empty);
        r.speedStart = engine::JsonVec3(speed.value("start", engine::Json()));
        r.speedEnd = engine::JsonVec3(speed.value("end", engine::Json()));
        const auto& drift = j.value("drift", empty);
        r.driftCentre = engine::JsonVec3(drift.value("centre", engine::Json()));
        // Without a "radius" the struct's own default of 30 stays.
        r.driftRadius = drift.value("radius", r.driftRadius);
        r.coins = Points(j.value("coins", engine::Json::array()));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Playground] bad routes asset: ") + e.what());
    }
    // After an exception this still returns what was filled before it. If "bowling" throws, for
    // example, the roads, soccer points and baskets are kept, while jump, speed, drift and coins
    // stay at their defaults.
    return r;
}
}  // namespace

const PlaygroundRoutes& PlaygroundRoutes::Get() {
    // A function-local static is initialised once, even with several threads calling. A failed
    // load is kept as well, so the asset is not tried again until the program restarts.
    static const PlaygroundRoutes routes = Load();
    return routes;
}

const std::vector<glm::vec3>* PlaygroundRoutes::Road(const std::string& name) const {
    // The returned pointer refers into this object's map and is valid only as long as that entry
    // exists.
    for (const auto& [type, points] : roads)
        if (MissionTypeName(type) == name) return &points;
    return nullptr;
}

}  // namespace game
