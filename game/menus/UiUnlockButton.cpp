/*
 * Two button widgets that show a price and start a purchase. UiUnlockButton sends a press to
 * PurchaseLogic::UnlockItem; UiUnlockToggle adds a check mark and takes that route when the item
 * is not yet purchased. Both set their action through SetOnPress, which replaces the handler it
 * added before, so Setup can be called again whenever the state changes.
 */
#include "game/menus/UiUnlockButton.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/profile/PurchaseLogic.h"

namespace game {

DORVEK_COMPONENT(UiUnlockButton);
DORVEK_COMPONENT(UiUnlockToggle);

void UiUnlockButton::ShowPrice(PriceCurrency currency, int value) {
    if (auto* label = price.Get()) {
        label->stringKey.clear();
        // A value of 0 or less shows the localized "price_free" text; 500 shows "500".
        label->SetFormatedText(
            {value <= 0 ? Dorvek::Localization::LocalKit::Get("price_free") : std::to_string(value)});
    }
    if (engine::Node* set = icons.Get())
        for (std::size_t i = 0; i < set->ChildCount(); ++i)
            set->Child(i)->SetActive(static_cast<int>(i) == static_cast<int>(currency));
}

void UiUnlockButton::SetPriceVisible(bool visible) {
    if (auto* label = price.Get()) label->GetNode().SetActive(visible);
    if (engine::Node* set = icons.Get()) set->SetActive(visible);
}

void UiUnlockButton::SetOnPress(std::function<void()> onPress) {
    engine::Button* b = button.Get();
    if (!b) return;
    // Without this removal one press would also run the actions of earlier setups. An empty
    // onPress then leaves the button without a handler from here and the token at 0.
    if (pressToken_) b->OnClick().Remove(pressToken_);
    pressToken_ = onPress ? b->OnClick().Add(std::move(onPress)) : 0;
}

void UiUnlockButton::Setup(PriceCurrency currency, int value, std::string place, std::string item,
                           std::function<void()> onSuccess) {
    ShowPrice(currency, value);
    // The closure owns its strings and callback and passes them on without moving them, so the
    // button can be pressed again.
    SetOnPress([currency, value, place = std::move(place), item = std::move(item),
                onSuccess = std::move(onSuccess)] {
        PurchaseLogic::UnlockItem(currency, value, place, item, onSuccess);
    });
}

std::string UiUnlockButton::PriceText() const {
    auto* label = price.Get();
    return label ? label->FormattedText() : std::string();
}

void UiUnlockButton::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string p = f.value("price", std::string()), i = f.value("icons", std::string()),
                      b = f.value("button", std::string());
    // The lambda runs after this method has returned, so it holds copies of the three paths. Of
    // these, just the button falls back to the component's own node.
    linker.Defer([=, this, &linker] {
        price = linker.ComponentAt<Dorvek::Localization::LocalTextUi>(p);
        icons = linker.NodeAt(i);
        button = b.empty() ? engine::HandleOf(GetNode().GetComponent<engine::Button>())
                           : linker.ComponentAt<engine::Button>(b);
    });
}

void UiUnlockToggle::Setup(bool purchased, bool toggle, PriceCurrency currency, int value, std::string place,
                           std::string item, std::function<void()> onSuccess) {
    auto showCheck = [this](bool on) {
        if (engine::Node* c = checkMark.Get()) c->SetActive(on);
    };
    if (purchased) {
        SetPriceVisible(false);
        showCheck(toggle);
        // A purchased item does not go through UnlockItem: the press sets the check mark and runs
        // onSuccess. With purchased true and toggle false, the item starts unchecked and a press
        // checks it.
        SetOnPress([showCheck, onSuccess = std::move(onSuccess)] {
            showCheck(true);
            if (onSuccess) onSuccess();
        });
        return;
    }
    SetPriceVisible(true);
    showCheck(false);
    // The qualified call is needed because this class's Setup hides the base one. The check mark
    // is set inside the callback, so it stays off until UnlockItem calls it.
    UiUnlockButton::Setup(currency, value, std::move(place), std::move(item),
                          [showCheck, onSuccess = std::move(onSuccess)] {
                              showCheck(true);
                              if (onSuccess) onSuccess();
                          });
}

bool UiUnlockToggle::CheckMarkShown() const {
    engine::Node* c = checkMark.Get();
    return c && c->ActiveSelf();
}

void UiUnlockToggle::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    // The base links the price, icons and button; without this call those handles would stay empty
    // and the toggle could not be pressed.
    UiUnlockButton::ReadFields(f, linker);
    const std::string c = f.value("checkMark", std::string());
    linker.Defer([=, this, &linker] { checkMark = linker.NodeAt(c); });
}

}  // namespace game
