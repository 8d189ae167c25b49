#pragma once
// The two-part customization screens: a part chosen with next and previous (the wheel model, the vinyl
// texture) and its colour chosen from swatches, each bought separately. Choosing previews the cart on
// the car; when both parts are owned the cart is stored at once, otherwise the unlock button asks for
// the missing part's price (or, for both, their sum in money). Leaving puts the stored look back.
//   State_Custom_Wheels     wheelId "ring" + rimColorId "rim_color"   items wheelmodel/wheelcolor/wheel
//   State_Custom_BodyVinyl  vinylId "vinyl" + vinylColorId "vinyl_color" items vinyltex/vinylcolor/vinyl

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"
#include "game/cars/Factory.h"
#include "game/records/CarCustomization.h"
#include "game/records/Price.h"

namespace engine {
class Button;
}
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiMaterialList;
class UiUnlockButton;

class State_Custom_Cart : public Dorvek::GameState {
  public:
    struct Options {
        std::uint8_t CarCustomization::*partField;
        std::uint8_t CarCustomization::*colorField;
        const char* partKey;
        const char* colorKey;
        const char* partItem;
        const char* colorItem;
        const char* bothItem;
        const char* camera;
        bool headLights;
    };

    engine::Handle<UiMaterialList> materialList;
    engine::Handle<UiUnlockButton> unlockButton;
    engine::Handle<engine::Button> nextButton, prevButton;
    // Shows which part is on the car: its position and the number of parts ("3 / 6").
    engine::Handle<Dorvek::Localization::LocalTextUi> partLabel;
    CarCustomization cart;
    Price partPrice, colorPrice;

    void Select(int step);
    void SelectMaterial(const Factory::Materials::Info& info);
    // Restores the stored look, then leaves.
    void Back() override;
    // However the screen is left (back, a currency chip's plus, the settings), an unbought preview
    // goes from the car.
    float PreClose() override;

    void OnStart() override;
    // "materialList", "unlockButton", "nextButton", "prevButton", "partLabel": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    explicit State_Custom_Cart(Options options) : options_(options) {}
    // Moves the part by `step`; false (nothing changed) when there is no such part. Sets partPrice.
    virtual bool StepPart(int step) = 0;
    // Whether an owned part without an owned colour needs nothing more (the plain vinyl).
    virtual bool PartNeedsNoColor() const { return false; }
    // How many parts there are to choose from.
    virtual int PartCount() const = 0;

  private:
    void UpdateVisual();
    void ShowPartPosition();
    void ApplyCart();
    Options options_;
};

class State_Custom_Wheels : public State_Custom_Cart {
  public:
    State_Custom_Wheels()
        : State_Custom_Cart({&CarCustomization::wheelId, &CarCustomization::rimColorId, "ring", "rim_color",
                             "wheelmodel", "wheelcolor", "wheel", "Wheels", true}) {}
    void SelectWheel(int step) { Select(step); }

  protected:
    bool StepPart(int step) override;
    int PartCount() const override;
};

class State_Custom_BodyVinyl : public State_Custom_Cart {
  public:
    std::vector<Factory::Materials::Info> vinyls;

    State_Custom_BodyVinyl()
        : State_Custom_Cart({&CarCustomization::vinylId, &CarCustomization::vinylColorId, "vinyl",
                             "vinyl_color", "vinyltex", "vinylcolor", "vinyl", "BodyVinyl", false}) {}
    void SelectVinyl(int step) { Select(step); }
    void OnCreate() override;

  protected:
    bool StepPart(int step) override;
    bool PartNeedsNoColor() const override { return cart.vinylId == 0; }
    int PartCount() const override { return static_cast<int>(vinyls.size()); }
};

}  // namespace game
