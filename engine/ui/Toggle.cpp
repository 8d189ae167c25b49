/*
 * Keeps an on/off state, mirrors it in the active state of the checkmark's node, and lets a group
 * hold its toggles to one that is on. A click ends in SetIsOn, which stores the state, shows it,
 * has the group turn the others off and raises the event last, so listeners see the group already
 * settled. The group keeps raw pointers, so OnDestroy has to take the toggle out of it.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(Toggle);
DORVEK_COMPONENT(ToggleGroup);

Graphic* Toggle::Checkmark() const {
    return checkmark_.Get();
}

void Toggle::SetCheckmark(Graphic* g) {
    checkmark_ = HandleOf(g);
    Apply();
}

ToggleGroup* Toggle::Group() const {
    return group_.Get();
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Leaving comes before joining, so passing the current group again just moves this toggle to
    // the end of its list.
    if (ToggleGroup* old = Group()) old->Unregister(this);
    if (group) {
        group_ = HandleOf(group);
        group->Register(this);
        if (isOn_) group->NotifyOn(this);
    } else {
        group_.Reset();
    }
}

void Toggle::Apply() {
    if (Graphic* g = Checkmark()) g->GetNode().SetActive(isOn_);
}

// Skips the group as well as the event, so the caller has to keep the group down to one toggle
// that is on.
void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    Apply();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    Apply();
    if (on)
        if (ToggleGroup* g = Group()) g->NotifyOn(this);
    onValueChanged_.Invoke(isOn_, "[UI] [Toggle] OnValueChanged");
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    ToggleGroup* g = Group();
    if (g && isOn_ && !g->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::OnCreate() {
    Selectable::OnCreate();
    Apply();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = Group()) g->Unregister(this);
}

void Toggle::ReadFields(const Json& f, TemplateLinker& linker) {
    Selectable::ReadFields(f, linker);
    isOn_ = f.value("isOn", isOn_);
    std::string graphic = f.value("graphic", std::string());
    std::string group = f.value("group", std::string());
    // If two toggles of one group are both loaded as on, the one linked last stays on: its
    // SetGroup switches the other off through SetIsOn, which raises that toggle's event.
    linker.Defer([this, graphic, group, &linker] {
        if (!graphic.empty())
            if (auto* g = linker.FindComponent<Graphic>(graphic)) checkmark_ = HandleOf(g);
        if (!group.empty())
            if (auto* g = linker.FindComponent<ToggleGroup>(group)) SetGroup(g);
        Apply();
    });
}

void ToggleGroup::Register(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}
void ToggleGroup::Unregister(Toggle* t) {
    std::erase(toggles_, t);
}

void ToggleGroup::NotifyOn(Toggle* toggle) {
    // Works on a copy because SetIsOn runs listeners, and these may add or remove toggles.
    // SetIsOn(false) does not call NotifyOn itself, so the calls do not bounce back.
    for (Toggle* t : std::vector<Toggle*>(toggles_))
        if (t != toggle && t->IsOn()) t->SetIsOn(false);
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles_)
        if (t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::ReadFields(const Json& f, TemplateLinker&) {
    allowSwitchOff = f.value("allowSwitchOff", allowSwitchOff);
}

}  // namespace engine
