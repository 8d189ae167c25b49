/*
 * Edits one customization field, reached through the member pointer in the options, so the
 * subclasses differ in their options alone. OnStart copies the shown car's look into `current`,
 * connects the swatch lists and opens the tab that holds the present colour. A swatch click goes
 * to OnMaterialSelected, which previews `current` and then stores the id at once if it is owned,
 * or after the purchase if not. Back and PreClose preview the model's own record again, which
 * drops whatever was not stored.
 */
#include "game/menus/State_Custom_Single.h"

#include <algorithm>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "framework/GameManager.h"
#include "framework/ui/UiShowHide.h"
#include "game/garage/Garage.h"
#include "game/menus/UiMaterialList.h"
#include "game/menus/UiUnlockButton.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"

namespace game {

DORVEK_COMPONENT(State_Custom_GlassColor);
DORVEK_COMPONENT(State_Custom_LightColor);
DORVEK_COMPONENT(State_Custom_ShadowColor);
DORVEK_COMPONENT(State_Custom_BodyColor);

namespace {
void ShowNode(engine::Component* c, bool on) {
    if (c) c->GetNode().SetActive(on);
}
}  // namespace

void State_Custom_Single::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    CarModelPtr model = Garage::ShownModel();
    if (model) current = model->customization;
    const int id = current.*options_.field;
    // One flag per list, telling whether it has the present colour: with three lists and the
    // colour in the second, holds ends as {false, true, false}. A list that is not linked keeps
    // false.
    std::vector<bool> holds(materials.size(), false);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        UiMaterialList* list = materials[i].Get();
        if (!list) continue;
        list->SetOnClick(
            [this, list](const Factory::Materials::Info& info) { OnMaterialSelected(list, info); });
        holds[i] = list->SetSelectedId(id);
    }
    // A colour that no tab holds (a catalogue change) still opens on a tab: the first one.
    if (std::find(holds.begin(), holds.end(), true) == holds.end() && !holds.empty()) holds[0] = true;
    for (std::size_t i = 0; i < materials.size() && i < tabToggles.size(); ++i) {
        UiMaterialList* list = materials[i].Get();
        engine::Toggle* tab = tabToggles[i].Get();
        if (!list || !tab) continue;
        Subscribe(tab->OnValueChanged(), [list](bool on) { list->GetNode().SetActive(on); });
        // Setting the toggle without notice does not run the callback above, so the next line has
        // to show or hide the list itself.
        tab->SetIsOnWithoutNotify(holds[i]);
        list->GetNode().SetActive(holds[i]);
    }
    ShowNode(unlockButton.Get(), false);
    ShowNode(setButton.Get(), false);
    // The light and shadow colour screens give neither a camera nor a head light setting, so they
    // keep what the previous screen left.
    if (options_.camera) Garage::SetCamera(options_.camera);
    if (options_.headLights) Garage::SetHeadLights(*options_.headLights);
}

void State_Custom_Single::OnMaterialSelected(UiMaterialList* list, const Factory::Materials::Info& info) {
    current.*options_.field = info.id;
    Garage::PreviewCustomization(current);
    CarModelPtr model = Garage::ShownModel();
    if (!model) return;
    const int carId = model->id;
    // Shared by the owned and the bought case. It keeps the id by value, since `info` is a
    // reference that may be gone when the purchase completes, and it holds the model that was
    // previewed, so the colour goes to that car.
    auto store = [this, list, model, id = info.id] {
        model->customization.*options_.field = id;
        if (list) list->SetSelectedId(id);
        ShowNode(unlockButton.Get(), false);
    };
    if (PurchaseLogic::Unlocked(options_.keyName, carId, info.id).value) {
        store();
        return;
    }
    UiUnlockButton* unlock = unlockButton.Get();
    if (!unlock) return;
    unlock->GetNode().SetActive(true);
    unlock->Setup(info.price, "custom", options_.purchaseItem, [this, store, carId, id = info.id] {
        Profile::Items::Add(PurchaseLogic::GetSku(options_.keyName, carId, id));
        store();
    });
}

void State_Custom_Single::Back() {
    if (CarModelPtr model = Garage::ShownModel()) Garage::PreviewCustomization(model->customization);
    Dorvek::GameManager::Back(this);
}

float State_Custom_Single::PreClose() {
    if (CarModelPtr model = Garage::ShownModel()) Garage::PreviewCustomization(model->customization);
    return GameState::PreClose();
}

void State_Custom_Single::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRefs(f, linker, "materials", materials);
    LinkRefs(f, linker, "tabToggles", tabToggles);
    LinkRef(f, linker, "unlockButton", unlockButton);
    LinkRef(f, linker, "setButton", setButton);
}

}  // namespace game
