#pragma once
// InputScreenButton: an on-screen push button that publishes into the InputManager entry its `type`
// names. Shows `disabledImage` while not `intractable`, `normalImage` while it is, `pressImage`
// while pressed. Presses on a non-interactable button are ignored; a release always clears the entry.

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "framework/input/InputManager.h"

namespace Dorvek {

class InputScreenButton : public engine::Component,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler {
  public:
    using Type = InputManager::ButtonType;

    bool intractable = true;
    Type type = Type::Jump;

    InputManager::Button& button() const { return *button_; }
    void SetImages(engine::Graphic* disabledImage, engine::Graphic* normalImage, engine::Graphic* pressImage);

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    // "intractable" (bool), "type" (name or number), "disabledImage", "normalImage", "pressImage"
    // (paths to graphics).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void RefreshImages();
    static void Show(const engine::Handle<engine::Graphic>& g, bool on);

    InputManager::Button* button_ = &InputManager::Jump;
    engine::Handle<engine::Graphic> disabledImage_, normalImage_, pressImage_;
};

}  // namespace Dorvek
