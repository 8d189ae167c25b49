#pragma once
// UiResourceCounter: a currency balance in a menu's top bar. It shows the profile's balance when it
// appears and whatever the economy reports afterwards (payments at once, rewards counted up).

#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/profile/ResourceCounters.h"

namespace engine {
class Text;
}

namespace game {

class UiResourceCounter : public Dorvek::Base, public IResourceCounter {
  public:
    PriceCurrency currency = PriceCurrency::Money;
    engine::Handle<engine::Text> text;

    PriceCurrency Currency() const override { return currency; }
    void SetValue(int balance) override;
    void AnimateFrom(ScreenPoint source, int amount, int balance) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // "currency" (1 gold, 2 money, 3 keys), "text": path from this node to the label (default: its own).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Show(int value);
    float shown_ = 0.0f;
    int target_ = 0;
};

}  // namespace game
