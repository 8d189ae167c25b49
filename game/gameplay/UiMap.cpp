/*
 * Places the minimap's icons relative to the local car at two rates: a routine decides once a
 * second which icons are visible, and OnUpdate moves and colours them every frame. A world
 * position goes through Offset, which turns and clamps it, and PlaceIcon writes the result to the
 * icon. Both rates use RealtimeId as the index into playerIcons, so they agree on which icon
 * belongs to whom.
 */
#include "game/gameplay/UiMap.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/vehicle/CarController.h"
#include "framework/network/NetPlayer.h"
#include "game/gameplay/MissionIndicator.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(UiMap);

namespace {
// Prefers the id of the player's network object. The local player may have none, and then takes
// the session's id; anyone else gets -1, which matches no icon.
int RealtimeId(const Player& p) {
    if (p.net) return p.net->Id();
    if (&p == PlayInfo::player.get())
        if (PlaySession* s = PlaySession::Active()) return s->PlayerId();
    return -1;
}
}  // namespace

void UiMap::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "players", players);
    LinkRefs(f, linker, "playerIcons", playerIcons);
    LinkRef(f, linker, "missionIndicator", missionIndicator);
}

float UiMap::HeadingRadiansOf(const engine::Node& node) {
    const glm::vec3 f = node.GetTransform().Forward();
    // A node pointing almost straight up or down has no usable direction on the ground, so its
    // heading counts as 0. Otherwise +z gives 0 and +x gives pi/2.
    return glm::length(glm::vec2(f.x, f.z)) > 1e-4f ? std::atan2(f.x, f.z) : 0.0f;
}

glm::vec2 UiMap::Turn(glm::vec2 d, float headingRadians) {
    // Counter-clockwise by the heading: the car's forward (sin h, cos h) comes out as (0, 1).
    const float c = std::cos(headingRadians), s = std::sin(headingRadians);
    // With a heading of pi/2 (c = 0, s = 1) the car's forward (1, 0) becomes (1*0 - 0*1, 1*1 +
    // 0*0) = (0, 1), straight up.
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

glm::vec2 UiMap::Offset(glm::vec2 origin, glm::vec2 object, float headingRadians) {
    glm::vec2 d = Turn(object - origin, headingRadians);
    // An object 300 units to the right lands at (135, 0). The length test also keeps a zero
    // vector, the car's own position, away from normalize.
    if (glm::length(d) > Rim) d = glm::normalize(d) * Rim;
    return d;
}

void UiMap::PlaceIcon(engine::RectTransform& icon, glm::vec2 origin, float headingRadians,
                      const engine::Node& object) {
    const glm::vec3 p = object.GetTransform().Position();
    icon.SetAnchoredPosition(Offset(origin, glm::vec2(p.x, p.z), headingRadians));
    // Facing as the car does, the icon's nose points up; turned right of it, clockwise.
    icon.GetTransform().SetLocalEulerDegrees(
        glm::vec3(0.0f, 0.0f, glm::degrees(headingRadians - HeadingRadiansOf(object))));
}

void UiMap::OnStart() {
    StartRoutine(EverySecond());
}

engine::Task<> UiMap::EverySecond() {
    while (true) {
        RefreshVisibility();
        co_await engine::WaitRealtime(1.0);
    }
}

void UiMap::RefreshVisibility() {
    if (auto* icon = missionIndicator.Get())
        icon->GetNode().SetActive(MissionIndicator::Current() != nullptr);
    // An icon is on only when a player with its index as id also has a car. A player who leaves or
    // loses the car may therefore keep an icon for up to a second.
    for (std::size_t i = 0; i < playerIcons.size(); ++i) {
        bool used = false;
        for (const auto& p : PlayInfo::players)
            if (p && RealtimeId(*p) == static_cast<int>(i) && PlaygroundCars::Of(*p) != nullptr) used = true;
        if (auto* icon = playerIcons[i].Get()) icon->GetNode().SetActive(used);
    }
}

void UiMap::OnUpdate() {
    engine::CarController* car = Playground::LocalCar();
    // Without a local car there is no centre to measure from, so icons stay where they were last
    // placed.
    if (car == nullptr) return;
    const glm::vec3 c = car->GetTransform().Position();
    const glm::vec2 origin(c.x, c.z);
    // The map turns with the car, so "up" on the map is always ahead.
    const float headingRadians = HeadingRadiansOf(car->GetNode());
    if (MissionIndicator* current = MissionIndicator::Current())
        if (auto* icon = missionIndicator.Get())
            if (auto* rect = icon->GetNode().GetComponent<engine::RectTransform>())
                PlaceIcon(*rect, origin, headingRadians, current->GetNode());
    PlaySession* session = PlaySession::Active();
    // Checked after the mission icon is placed, because that icon needs no session; only the
    // player icons depend on one.
    if (session == nullptr || session->PlayerId() < 0) return;
    for (const auto& p : PlayInfo::players) {
        if (!p) continue;
        const int id = RealtimeId(*p);
        // The id is used as an index below, so both the -1 of an unknown player and an id beyond
        // the icon list must be dropped here.
        if (id < 0 || id >= static_cast<int>(playerIcons.size())) continue;
        engine::Image* icon = playerIcons[static_cast<std::size_t>(id)].Get();
        if (icon == nullptr) continue;
        const bool local = p == PlayInfo::player;
        // Set on every pass, so an icon takes the right colour when its id passes to another
        // player.
        icon->SetColor(local ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 0.92156863f, 0.015686275f, 1));
        if (engine::CarController* other = PlaygroundCars::Of(*p))
            if (auto* rect = icon->GetNode().GetComponent<engine::RectTransform>())
                PlaceIcon(*rect, origin, headingRadians, other->GetNode());
    }
}

}  // namespace game
