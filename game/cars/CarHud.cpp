#include "game/cars/CarHud.h"

#include <algorithm>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Space.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/ICarController.h"
#include "framework/localization/Extensions.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {

DORVEK_COMPONENT(CarHud);

namespace {
// The plates of the current space's playground.
std::vector<CarHud*>& Live() {
    struct Shown : std::vector<CarHud*> {};
    return engine::Space::Current().Local<Shown>();
}

// The horizontal unit vector from `from` to `to`, else `fallback` flattened, else +Z.
glm::vec3 FlatDirection(const glm::vec3& from, const glm::vec3& to, glm::vec3 fallback) {
    glm::vec3 d = to - from;
    d.y = 0.0f;
    if (glm::length(d) > 0.25f) return glm::normalize(d);
    fallback.y = 0.0f;
    return glm::length(fallback) > 1e-4f ? glm::normalize(fallback) : glm::vec3(0.0f, 0.0f, 1.0f);
}
}  // namespace

const std::vector<CarHud*>& CarHud::All() {
    return Live();
}

void CarHud::OnCreate() {
    Live().push_back(this);
}

void CarHud::OnDestroy() {
    std::erase(Live(), this);
}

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

void CarHud::Show(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (engine::Node* l = leg.Get()) l->SetActive(shown);
    if (engine::TextMesh* text = displayName.Get()) text->GetNode().SetActive(shown);
    if (!shown) onScreen_ = false;
}

bool CarHud::Measure(const engine::Camera& camera, const glm::vec3& centre, float size) {
    const glm::vec3 c = camera.WorldToScreenPoint(centre);
    if (c.z <= 0.0f) return false;
    // The name's extent: its glyph height and a width of six glyphs or its length, whichever is more.
    const engine::Transform& t = camera.GetTransform();
    const float glyph = size * 0.32f;
    const float chars = static_cast<float>(std::max<std::size_t>(6, prevName.size() / 2 + 1));
    const glm::vec3 r = camera.WorldToScreenPoint(centre + t.Right() * glyph * 0.3f * chars);
    const glm::vec3 u = camera.WorldToScreenPoint(centre + t.Up() * glyph * 0.5f);
    screenCentre_ = glm::vec2(c);
    screenHalf_ = {std::abs(r.x - c.x) + std::abs(r.y - c.y), std::abs(u.y - c.y) + std::abs(u.x - c.x)};
    depth_ = c.z;
    return true;
}

bool CarHud::Covered() const {
    if (!onScreen_) return false;
    for (const CarHud* other : Live()) {
        if (other == this || !other->onScreen_ || other->depth_ >= depth_) continue;
        const glm::vec2 gap = glm::abs(other->screenCentre_ - screenCentre_);
        const glm::vec2 reach = other->screenHalf_ + screenHalf_;
        if (gap.x < reach.x && gap.y < reach.y) return true;
    }
    return false;
}

void CarHud::OnLateUpdate() {
    auto player = owner.lock();
    Car* c = car.Get();
    if (!player || !c) {
        GetNode().SetActive(false);
        engine::Destroy(&GetNode());
        return;
    }
    // Nobody at the wheel of a parked car, and nothing over a car that is not drawn.
    engine::ICarController* controller = c->Controller();
    Show(c->GetNode().ActiveInHierarchy() && controller != nullptr && controller->CanControl());
    if (!shown_) return;
    auto& t = GetTransform();
    const glm::vec3 carPos = c->GetTransform().Position();
    glm::quat rot = t.Rotation();
    float d = 0.0f;
    engine::Camera* cam = engine::Camera::Main();
    if (cam != nullptr) {
        const engine::Transform& ct = cam->GetTransform();
        // Facing away from the camera, seen from wherever it is: from above, a plate behind the
        // camera would otherwise show its back, the name mirrored. Straight below, the camera's
        // heading (or its up, looking straight down) decides.
        const glm::vec3 heading =
            FlatDirection(ct.Position(), carPos, std::abs(ct.Forward().y) < 0.99f ? ct.Forward() : ct.Up());
        rot = glm::quatLookAtLH(heading, glm::vec3(0, 1, 0));
        d = glm::length(carPos - ct.Position());
    }
    t.SetPositionAndRotation(carPos, rot);
    float h = 0.0f;
    if (PlayInfo::player)
        if (Car* mine = PlayInfo::player->car.Get()) h = mine->GetTransform().Position().y;
    const glm::vec2 size = LegSize(d, carPos.y - h);
    if (engine::Node* l = leg.Get()) {
        // The leg is a unit quad: stretched to the size, standing on the car.
        l->GetTransform().SetLocalScale({size.x, size.y, 1.0f});
        l->GetTransform().SetLocalPosition({0.0f, size.y * 0.5f, 0.0f});
    }
    if (engine::TextMesh* text = displayName.Get()) {
        const float s = Factory::Hud::GetSize(d);
        text->GetTransform().SetLocalScale(glm::vec3(s));
        text->GetTransform().SetLocalPosition({0.0f, size.y, 0.0f});
        // The name itself faces the camera square on, so it reads upright from the top-down view too,
        // where an upright plate would be seen edge on.
        if (cam != nullptr) text->GetTransform().SetRotation(cam->GetTransform().Rotation());
        // The stored name is compared in place, so a steady frame builds no string.
        const std::string& stored = player->meta.name;
        if (stored.empty() ? player->meta.Name() != prevName : stored != prevName) {
            prevName = player->meta.Name();
            text->text = Dorvek::Localization::Extensions::Persian(prevName);
        }
        // Against the others' rectangles as they stood at their last update: at most a frame old.
        onScreen_ = cam != nullptr && Measure(*cam, carPos + glm::vec3(0.0f, size.y, 0.0f), s);
        const float target = Covered() ? kCoveredAlpha : 1.0f;
        const float step = std::clamp(engine::Time::DeltaTime() * 4.0f, 0.0f, 1.0f);
        alpha_ += (target - alpha_) * step;
        if (std::abs(target - alpha_) < 0.01f) alpha_ = target;
        text->color.a = alpha_;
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
