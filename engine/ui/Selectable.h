#pragma once
// engine::Selectable: the base of interactive UI controls (Button, Toggle, InputField). It tints its
// target graphic by state (normal, highlighted, pressed, disabled) and ignores pointers while not
// interactable or while an enclosing opacity group is not interactable.

#include <glm/glm.hpp>

#include "engine/scene/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler {
  public:
    struct ColorBlock {
        glm::vec4 normal{1.0f};
        glm::vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};
        glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
        glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool i) { interactable_ = i; }
    // Interactable itself and inside interactable opacity groups.
    bool IsInteractable() const;
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* g);
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& c) { colors_ = c; }
    State CurrentState() const;
    // The tint multiplied into the target graphic's colour now.
    glm::vec4 CurrentTint() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnDisable() override;
    void OnCreate() override;
    void OnLateUpdate() override;

    // "interactable", "targetGraphic" (path), "colors": { "normal": c, "highlighted": c, ... }.
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  protected:
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
    ColorBlock colors_;
    Handle<Graphic> target_;
};

}  // namespace engine
