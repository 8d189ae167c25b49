/*
 * Keeps a working copy of the shown car's customization in `cart` and changes that first; the
 * model's own record is written in ApplyCart. Next, previous and swatch clicks end in
 * UpdateVisual, which previews the cart, asks PurchaseLogic what is owned, and then either stores
 * the cart or sets up the unlock button. The member pointers in the options let the base class
 * work on either pair of fields, while the subclasses decide how a part is stepped and counted.
 * StepPart and SelectMaterial must set partPrice and colorPrice before UpdateVisual runs, as the
 * offer is built from them.
 */
#include "game/menus/State_Custom_Cart.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/garage/Garage.h"
#include "game/menus/UiMaterialList.h"
#include "game/menus/UiUnlockButton.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"

namespace game {

DORVEK_COMPONENT(State_Custom_Wheels);
DORVEK_COMPONENT(State_Custom_BodyVinyl);

void State_Custom_Cart::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    // The copy has to come before the list and the label are set up below, because both read their
    // ids from the cart.
    if (CarModelPtr model = Garage::ShownModel()) cart = model->customization;
    if (auto* b = nextButton.Get()) Subscribe(b->OnClick(), [this] { Select(1); });
    if (auto* b = prevButton.Get()) Subscribe(b->OnClick(), [this] { Select(-1); });
    if (UiMaterialList* list = materialList.Get()) {
        list->SetOnClick([this](const Factory::Materials::Info& info) { SelectMaterial(info); });
        list->SetSelectedId(cart.*options_.colorField);
    }
    if (auto* unlock = unlockButton.Get()) unlock->GetNode().SetActive(false);
    Garage::SetCamera(options_.camera);
    Garage::SetHeadLights(options_.headLights);
    ShowPartPosition();
}

void State_Custom_Cart::ShowPartPosition() {
    // Ids count from 0 and the label from 1: a part field of 2 among 6 parts gives "3" and "6".
    if (auto* label = partLabel.Get())
        label->SetFormatedText({std::to_string(cart.*options_.partField + 1), std::to_string(PartCount())});
}

void State_Custom_Cart::Select(int step) {
    if (!StepPart(step)) return;
    ShowPartPosition();
    UpdateVisual();
}

void State_Custom_Cart::SelectMaterial(const Factory::Materials::Info& info) {
    colorPrice = info.price;
    cart.*options_.colorField = info.id;
    UpdateVisual();
}

// Copies just the two fields this screen owns, so the rest of the model's record stays as it was.
// The list's selected id moves here too, not in SelectMaterial, so an unbought colour does not
// become the selected one.
void State_Custom_Cart::ApplyCart() {
    if (CarModelPtr model = Garage::ShownModel()) {
        model->customization.*options_.partField = cart.*options_.partField;
        model->customization.*options_.colorField = cart.*options_.colorField;
    }
    if (UiMaterialList* list = materialList.Get()) list->SetSelectedId(cart.*options_.colorField);
}

void State_Custom_Cart::UpdateVisual() {
    Garage::PreviewCustomization(cart);
    CarModelPtr model = Garage::ShownModel();
    UiUnlockButton* unlock = unlockButton.Get();
    if (!model) return;
    const int carId = model->id;
    const int part = cart.*options_.partField, color = cart.*options_.colorField;
    const bool partOwned = PurchaseLogic::Unlocked(options_.partKey, carId, part).value;
    const bool colorOwned = PurchaseLogic::Unlocked(options_.colorKey, carId, color).value;
    // Vinyl 0 passes here even when its colour is not owned, so the plain body is not met with an
    // offer for a colour.
    if (partOwned && (colorOwned || PartNeedsNoColor())) {
        if (unlock) unlock->GetNode().SetActive(false);
        if (colorOwned) ApplyCart();
        return;
    }
    if (!unlock) return;
    unlock->GetNode().SetActive(true);
    // The offer covers just what is missing. With the wheel owned and its rim colour not, keys
    // holds the one "rim_color" SKU, the price is colorPrice and the item is "wheelcolor".
    std::vector<std::string> keys;
    Price price;
    const char* item = nullptr;
    if (partOwned) {
        keys = {PurchaseLogic::GetSku(options_.colorKey, carId, color)};
        price = colorPrice, item = options_.colorItem;
    } else if (colorOwned) {
        keys = {PurchaseLogic::GetSku(options_.partKey, carId, part)};
        price = partPrice, item = options_.partItem;
    } else {
        keys = {PurchaseLogic::GetSku(options_.partKey, carId, part),
                PurchaseLogic::GetSku(options_.colorKey, carId, color)};
        price = PurchaseLogic::SumAsMoney(partPrice, colorPrice), item = options_.bothItem;
    }
    // The callback holds its own copy of keys, a local that is gone by the time of the click. It
    // reads the cart as it is then, which still matches the keys because each new choice comes
    // back through UpdateVisual and renews or hides the offer.
    unlock->Setup(price, "custom", item, [this, keys] {
        for (const auto& key : keys) Profile::Items::Add(key);
        ApplyCart();
        if (auto* u = unlockButton.Get()) u->GetNode().SetActive(false);
    });
}

void State_Custom_Cart::Back() {
    if (CarModelPtr model = Garage::ShownModel()) Garage::PreviewCustomization(model->customization);
    Dorvek::GameManager::Back(this);
}

float State_Custom_Cart::PreClose() {
    if (CarModelPtr model = Garage::ShownModel()) Garage::PreviewCustomization(model->customization);
    return GameState::PreClose();
}

void State_Custom_Cart::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "materialList", materialList);
    LinkRef(f, linker, "unlockButton", unlockButton);
    LinkRef(f, linker, "nextButton", nextButton);
    LinkRef(f, linker, "prevButton", prevButton);
    LinkRef(f, linker, "partLabel", partLabel);
}

bool State_Custom_Wheels::StepPart(int step) {
    const int candidate = cart.wheelId + step;
    // Wheel ids are tried one by one, so a gap in the catalogue stops the step: from 3, a missing
    // 4 is refused even if 5 exists. The limit of 255 keeps the cast below from wrapping 256 to 0.
    if (candidate < 0 || candidate > 255 || !Factory::Wheels::Exist(candidate)) return false;
    cart.wheelId = static_cast<std::uint8_t>(candidate);
    partPrice = Factory::Wheels::GetPrice(candidate);
    return true;
}

int State_Custom_Wheels::PartCount() const {
    return static_cast<int>(Factory::Wheels::GetAll().size());
}

void State_Custom_BodyVinyl::OnCreate() {
    State_Custom_Cart::OnCreate();
    // vinylId is a position in this list, not a material id, so the order of the list decides
    // which vinyl a number means. It must be filled before StepPart or PartCount is used.
    vinyls = Factory::Materials::GetAllInfos(
        [](const Factory::Materials::Info& i) { return i.type == Factory::Materials::Type::Vinyl; });
}

bool State_Custom_BodyVinyl::StepPart(int step) {
    const int position = cart.vinylId + step;
    if (position < 0 || position >= static_cast<int>(vinyls.size())) return false;
    cart.vinylId = static_cast<std::uint8_t>(position);
    partPrice = vinyls[position].price;
    return true;
}

}  // namespace game
