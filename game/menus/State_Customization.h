#pragma once
// The customization menus: State_Customization (body, glass, light, shadow, wheels) and State_Custom_Body
// (body colour, vinyl). Each button opens its screen; both face the car from the main viewpoint with
// its head lights on.

#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
}

namespace game {

class CustomizationMenu : public Dorvek::GameState {
  public:
    // Button i opens screen i.
    std::vector<engine::Handle<engine::Button>> buttons;

    void OnStart() override;
    // "buttons": [paths], in the order of Screens().
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    virtual std::vector<std::string> Screens() const = 0;
};

class State_Customization : public CustomizationMenu {
  protected:
    std::vector<std::string> Screens() const override {
        return {"State_Custom_Body", "State_Custom_GlassColor", "State_Custom_LightColor",
                "State_Custom_ShadowColor", "State_Custom_Wheels"};
    }
};

class State_Custom_Body : public CustomizationMenu {
  protected:
    std::vector<std::string> Screens() const override {
        return {"State_Custom_BodyColor", "State_Custom_BodyVinyl"};
    }
};

}  // namespace game
