// The Factory's builders: cars, wheel models and name plates out of their templates, and the paint
// setters the car parts call. The catalogue look-ups live in Factory.cpp.
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/CarHud.h"
#include "game/cars/CarWheel.h"
#include "game/cars/Factory.h"

namespace game {

namespace {

// A template copy placed under `parent` with the asset's own local placement.
std::shared_ptr<engine::Node> Place(const std::string& path, engine::Node* parent) {
    // Failure is logged here with the path, so callers only need to pass the nullptr on.
    auto node = engine::Instantiate(path, parent);
    if (!node) engine::Log::Error("[Factory] Can't build " + path);
    return node;
}

}  // namespace

// The returned pointer owns nothing. The local shared_ptr ends with this call, so the car relies
// on the scene to keep its node alive.
Car* Factory::Cars::Create(int id, engine::Node* parent) {
    const auto all = GetAll();
    if (all.empty() || id < 0) {
        engine::Log::Error("[Factory] No car " + std::to_string(id) + " to build");
        return nullptr;
    }
    const File& file = all[static_cast<std::size_t>(id) % all.size()];
    auto node = Place(file.path, parent);
    if (!node) return nullptr;
    node->SetName(file.name);
    Car* car = node->GetComponent<Car>();
    if (!car) {
        engine::Log::Error("[Factory] " + file.path + " has no Car");
        // The copy is already in the scene by now; without this it would stay there with no caller
        // holding a pointer to it.
        engine::Destroy(node.get());
        return nullptr;
    }
    // The car gets the id as asked for, not the wrapped position: with 12 cars, id 14 builds the
    // entry at position 2 but the car's Id is 14.
    car->SetId(id);
    return car;
}

Car* Factory::Cars::Create(const CarModel& model, engine::Node* parent) {
    Car* car = Create(model.id, parent);
    if (!car) return nullptr;
    // Runs only on a car that was really built; a failed build has already been logged by the
    // overload above.
    car->SetCostumization(model.customization).SetUpgrades(model.upgrades);
    return car;
}

CarWheel* Factory::Wheels::Create(int id, engine::Node* parent) {
    const auto all = GetAll();
    if (all.empty() || id < 0) {
        engine::Log::Error("[Factory] No wheel " + std::to_string(id) + " to fit");
        return nullptr;
    }
    auto node = Place(all[static_cast<std::size_t>(id) % all.size()].path, parent);
    if (!node) return nullptr;
    // The component is what callers get, so a template without one counts as a failed build and
    // its node is removed again.
    if (auto* wheel = node->GetComponent<CarWheel>()) return wheel;
    engine::Log::Error("[Factory] " + all[static_cast<std::size_t>(id) % all.size()].path +
                       " has no CarWheel");
    engine::Destroy(node.get());
    return nullptr;
}

void Factory::Materials::SetRim(int id, engine::Material& m) {
    glm::vec4 c;
    // On an unknown id TryGetColor sets c to zero, so applying it unchecked would replace the
    // present colour with transparent black.
    if (TryGetColor(id, c)) m.SetColor(c);
}
void Factory::Materials::SetLight(int id, engine::Material& m) {
    glm::vec4 c;
    if (TryGetColor(id, c)) m.SetColor(c);
}
void Factory::Materials::SetShadow(int id, engine::Material& m) {
    glm::vec4 c;
    if (TryGetColor(id, c)) m.SetColor(c);
}
void Factory::Materials::SetVinylColor(int id, engine::Material& m) {
    glm::vec4 c;
    // Writes a named property instead of the main colour, so tinting the vinyl leaves the paint
    // beneath it as it was.
    if (TryGetColor(id, c)) m.SetColor("_VinylColor", c);
}

// Swaps the paint under an existing vinyl: look up and load first, save what must survive, copy
// the new properties over, then put the saved values back. Both early returns come before the
// first write, so an unknown id or a failed load leaves the material untouched.
void Factory::Materials::SetBody(int id, engine::Material& current) {
    const Info* info = FindPaint(id);
    if (!info) return;
    auto loaded = engine::Material::Load(info->file.path);
    if (!loaded) return;
    // These must be read before CopyPropertiesFrom, which overwrites them. Opaque black stands in
    // when the old material has no vinyl colour.
    const glm::vec4 vinylColor =
        current.HasColor("_VinylColor") ? current.GetColor("_VinylColor") : glm::vec4(0, 0, 0, 1);
    const auto vinyl = current.HasTexture("_VinylTex") ? current.GetTexture("_VinylTex") : nullptr;
    const glm::vec2 vinylScale = vinyl ? current.GetTextureScale("_VinylTex") : glm::vec2(1.0f);
    const auto mainTex = current.GetTexture("_MainTex");
    current.CopyPropertiesFrom(*loaded);
    current.SetTexture("_MainTex", mainTex);
    if (current.HasColor("_VinylColor")) current.SetColor("_VinylColor", vinylColor);
    // Asked of the material as it stands after the copy. If there was no vinyl before, this sets a
    // null texture and scale 1, so one that came with the loaded paint is not kept.
    if (current.HasTexture("_VinylTex")) {
        current.SetTexture("_VinylTex", vinyl);
        current.SetTextureScale("_VinylTex", vinylScale);
    }
}

void Factory::Materials::SetGlass(int id, engine::Material& m) {
    const Info* info = FindPaint(id);
    if (!info) return;
    // A paint whose asset lacks these colours has zeros in its record, and those are written as
    // they are.
    m.SetColor("_ColorA", info->colorA);
    m.SetColor("_ColorB", info->colorB);
}

void Factory::Materials::SetVinyl(int id, engine::Material& m) {
    const Info* vinyl = FindVinyl(id);
    if (!vinyl) return;
    auto texture = engine::Texture::Load(vinyl->file.path);
    // Leaving before either write keeps the old texture together with its own scale.
    if (!texture) return;
    const float s = VinylScale(*vinyl);
    m.SetTexture("_VinylTex", texture);
    m.SetTextureScale("_VinylTex", glm::vec2(s, s));
}

CarHud* Factory::Hud::Create(const std::shared_ptr<Player>& player) {
    auto node = Place("Game/Huds/CarHud", nullptr);
    if (!node) return nullptr;
    auto* hud = node->GetComponent<CarHud>();
    if (!hud) {
        engine::Log::Error("[Factory] Game/Huds/CarHud has no CarHud");
        engine::Destroy(node.get());
        return nullptr;
    }
    // Callers get whatever Setup returns, which need not be taken for the component found above.
    return hud->Setup(player);
}

}  // namespace game
