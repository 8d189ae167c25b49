#pragma once
// engine::Toggle: an on/off control. A click flips it (within a ToggleGroup a click only turns it on
// and turns the others off); its graphic (the checkmark) is shown while on.

#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* Checkmark() const;
    void SetCheckmark(Graphic* g);
    ToggleGroup* Group() const;
    void SetGroup(ToggleGroup* group);
    Event<bool>& OnValueChanged() { return onValueChanged_; }

    void OnPointerClick(PointerEventData& data) override;
    void OnCreate() override;
    void OnDestroy() override;
    // Selectable fields plus "isOn", "graphic" (path), "group" (path to a ToggleGroup).
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void Apply();
    bool isOn_ = false;
    Handle<Graphic> checkmark_;
    Handle<ToggleGroup> group_;
    Event<bool> onValueChanged_;
};

class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;
    void NotifyOn(Toggle* toggle);
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    Toggle* ActiveToggle() const;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    std::vector<Toggle*> toggles_;
};

}  // namespace engine
