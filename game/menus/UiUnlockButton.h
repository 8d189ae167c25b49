#pragma once
// UiUnlockButton: a buy button. It shows a price (or the free text) with the icon of its currency and,
// when pressed, pays through PurchaseLogic, which calls the success handler or tells the player the
// balance is short.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/records/Price.h"

namespace engine {
class Button;
class Node;
}  // namespace engine
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiUnlockButton : public Dorvek::Base {
  public:
    engine::Handle<Dorvek::Localization::LocalTextUi> price;
    engine::Handle<engine::Node> icons;  // one child per PriceCurrency, in enum order
    engine::Handle<engine::Button> button;

    void Setup(PriceCurrency currency, int value, std::string place, std::string item,
               std::function<void()> onSuccess);
    void Setup(const Price& p, std::string place, std::string item, std::function<void()> onSuccess) {
        Setup(p.currency, p.value, std::move(place), std::move(item), std::move(onSuccess));
    }
    // What the label shows now (tests, scripts).
    std::string PriceText() const;

    // "price", "icons", "button": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    // Replaces this widget's own press handler (other listeners, such as the click sound, stay).
    void SetOnPress(std::function<void()> onPress);
    void ShowPrice(PriceCurrency currency, int value);
    void SetPriceVisible(bool visible);

  private:
    engine::EventToken pressToken_ = 0;
};

// UiUnlockToggle: a buy-once switch. Once owned a press only runs the handler (and shows the check
// mark); before that it is an unlock button whose success shows the check mark, then runs the handler.
class UiUnlockToggle : public UiUnlockButton {
  public:
    engine::Handle<engine::Node> checkMark;

    void Setup(bool purchased, bool toggle, PriceCurrency currency, int value, std::string place,
               std::string item, std::function<void()> onSuccess);
    bool CheckMarkShown() const;

    // UiUnlockButton fields plus "checkMark".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
