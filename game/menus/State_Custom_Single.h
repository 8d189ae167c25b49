#pragma once
// The single-choice customization screens: one customization field picked from material swatches.
// Choosing an owned swatch paints the car at once and stores it; choosing another previews it and
// offers it for its price. Leaving puts the car back to its stored look.
//   State_Custom_GlassColor   glassMaterialId  "glass_color"  camera GlassColor, head lights off
//   State_Custom_LightColor   lightColorId     "light_color"
//   State_Custom_ShadowColor  shadowColorId    "shadow_color"
//   State_Custom_BodyColor    bodyMaterialId   "body_color"   camera BodyColor, head lights off; one
//                             swatch list per paint type, each behind a tab toggle

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"
#include "game/cars/Factory.h"
#include "game/records/CarCustomization.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

namespace game {

class UiMaterialList;
class UiUnlockButton;

class State_Custom_Single : public Dorvek::GameState {
  public:
    struct Options {
        std::uint8_t CarCustomization::*field;
        const char* keyName;
        const char* purchaseItem;
        const char* camera;  // nullptr: not changed
        std::optional<bool> headLights;
    };

    std::vector<engine::Handle<UiMaterialList>> materials;
    std::vector<engine::Handle<engine::Toggle>> tabToggles;
    engine::Handle<UiUnlockButton> unlockButton;
    engine::Handle<engine::Button> setButton;
    CarCustomization current;

    void OnMaterialSelected(UiMaterialList* list, const Factory::Materials::Info& info);
    // Restores the stored look, then leaves.
    void Back() override;
    // However the screen is left (back, a currency chip's plus, the settings), an unbought preview
    // goes from the car.
    float PreClose() override;

    void OnStart() override;
    // "materials", "tabToggles": [paths]; "unlockButton", "setButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    explicit State_Custom_Single(Options options) : options_(options) {}

  private:
    Options options_;
};

class State_Custom_GlassColor : public State_Custom_Single {
  public:
    State_Custom_GlassColor()
        : State_Custom_Single(
              {&CarCustomization::glassMaterialId, "glass_color", "glasscolor", "GlassColor", false}) {}
};
class State_Custom_LightColor : public State_Custom_Single {
  public:
    State_Custom_LightColor()
        : State_Custom_Single(
              {&CarCustomization::lightColorId, "light_color", "lightcolor", nullptr, std::nullopt}) {}
};
class State_Custom_ShadowColor : public State_Custom_Single {
  public:
    State_Custom_ShadowColor()
        : State_Custom_Single(
              {&CarCustomization::shadowColorId, "shadow_color", "shadowcolor", nullptr, std::nullopt}) {}
};
class State_Custom_BodyColor : public State_Custom_Single {
  public:
    State_Custom_BodyColor()
        : State_Custom_Single(
              {&CarCustomization::bodyMaterialId, "body_color", "bodycolor", "BodyColor", false}) {}
};

}  // namespace game
