/*
 * Keeps a name plate attached to a player's car, redone late in each frame. Setup stores the
 * player weakly and takes a handle to its car, so the plate keeps neither alive; OnLateUpdate
 * looks both up again and removes its own node once either is gone. Otherwise it measures the
 * distance to the camera, and that distance drives the leg through LegSize and the text through
 * the Factory's size curve. ReadFields supplies the leg and text nodes, and either may be missing.
 */
#include "game/cars/CarHud.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/localization/Extensions.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/gameplay/PlayInfo.h"
#include "game/gameplay/Player.h"

namespace game {

DORVEK_COMPONENT(CarHud);

// The car is taken from the player once, here, so a player who gets another car needs a new Setup
// call. Clearing prevName makes the next update treat a non-empty name as changed and write the
// text again.
CarHud* CarHud::Setup(const std::shared_ptr<Player>& player) {
    owner = player;
    car = player ? player->car : engine::Handle<Car>();
    hadCar_ = static_cast<bool>(car);
    prevName.clear();
    return this;
}

glm::vec2 CarHud::LegSize(float d, float heightAboveLocal) const {
    // A car standing higher than the local one gets a shorter leg, but never below 2. With the
    // default base of -3, a curve height of 8 and a car 1 higher, this gives 8 - 1 - 3 = 4.
    const float height = std::max(2.0f, Factory::Hud::GetHeight(d) - heightAboveLocal + heightBase);
    // Width grows linearly from 0.01 to 0.5 and stops at distance 300; at 150 it is 0.01 + 0.5 *
    // 0.49 = 0.255.
    const float width = 0.01f + std::min(d / 300.0f, 1.0f) * 0.49f;
    return {width, height};
}

void CarHud::OnLateUpdate() {
    auto player = owner.lock();
    Car* c = car.Get();
    if (!player || !c) {
        GetNode().SetActive(false);
        engine::Destroy(&GetNode());
        return;
    }
    auto& t = GetTransform();
    const glm::vec3 carPos = c->GetTransform().Position();
    glm::quat rot = t.Rotation();
    float d = 0.0f;
    if (engine::Camera* cam = engine::Camera::Main()) {
        glm::vec3 f = cam->GetTransform().Forward();
        f.y = 0.0f;
        // Looking straight up or down leaves no heading to normalize, so the plate keeps its
        // previous rotation.
        if (glm::length(f) > 1e-5f) rot = glm::quatLookAtLH(glm::normalize(f), glm::vec3(0, 1, 0));
        d = glm::length(carPos - cam->GetTransform().Position());
    }
    t.SetPositionAndRotation(carPos, rot);
    // Without a local car the reference height stays 0, and the car's own world height counts as
    // its height above local.
    float h = 0.0f;
    if (PlayInfo::player)
        if (Car* mine = PlayInfo::player->car.Get()) h = mine->GetTransform().Position().y;
    const glm::vec2 size = LegSize(d, carPos.y - h);
    if (engine::Node* l = leg.Get()) {
        // The leg is a unit quad: stretched to the size, standing on the car.
        l->GetTransform().SetLocalScale({size.x, size.y, 1.0f});
        // The quad is centred on its origin, so half the height puts its lower edge on the car: a
        // leg of 4 is raised by 2 and spans 0 to 4.
        l->GetTransform().SetLocalPosition({0.0f, size.y * 0.5f, 0.0f});
    }
    if (engine::TextMesh* text = displayName.Get()) {
        const float s = Factory::Hud::GetSize(d);
        text->GetTransform().SetLocalScale(glm::vec3(s));
        text->GetTransform().SetLocalPosition({0.0f, size.y, 0.0f});
        // The stored name is compared in place, so a steady frame builds no string.
        const std::string& stored = player->meta.name;
        // An empty stored name has to go through Name(), whose result is then what is compared.
        // prevName holds the unshaped name, because the Persian text would not match it.
        if (stored.empty() ? player->meta.Name() != prevName : stored != prevName) {
            prevName = player->meta.Name();
            text->text = Dorvek::Localization::Extensions::Persian(prevName);
        }
    }
}

void CarHud::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    heightBase = f.value("heightBase", heightBase);
    const std::string legPath = f.value("leg", std::string());
    const std::string namePath = f.value("displayName", std::string());
    // The paths are copied into the callback because they are locals; the linker is captured by
    // reference and has to be alive when the callback runs.
    linker.Defer([this, legPath, namePath, &linker] {
        leg = linker.NodeAt(legPath);
        displayName = linker.ComponentAt<engine::TextMesh>(namePath);
    });
}

}  // namespace game
