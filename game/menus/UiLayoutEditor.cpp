/*
 * Turns pointer events into moves of one driving control at a time. OnPointerDown stores the
 * control's name, the pointer id and the grab offset; OnDrag and OnPointerUp then follow that
 * pointer until it is released. An empty grabbed_ means nothing is held, so it must be cleared
 * last.
 */
#include "game/menus/UiLayoutEditor.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "game/gameplay/UiDrivingLayout.h"

namespace game {

DORVEK_COMPONENT(UiLayoutEditor);

UiDrivingLayout* UiLayoutEditor::Layout() const {
    return GetNode().GetComponent<UiDrivingLayout>();
}

void UiLayoutEditor::Highlight(bool on) {
    engine::Node* control = GetNode().Find(grabbed_);
    if (auto* image = control ? control->GetComponent<engine::Image>() : nullptr)
        image->SetOutline(on ? 6.0f : 0.0f, glm::vec4(1.0f, 1.0f, 1.0f, 0.9f));
}

void UiLayoutEditor::OnPointerDown(engine::PointerEventData& data) {
    UiDrivingLayout* layout = Layout();
    // While one control is held, a second finger cannot take another.
    if (layout == nullptr || !grabbed_.empty()) return;
    engine::Node* control = layout->ControlOf(data.hoveredNode ? data.hoveredNode : data.pressedNode);
    if (control == nullptr) return;
    for (const auto& p : layout->Placement())
        if (p.control == control->Name()) {
            grabbed_ = p.control;
            pointer_ = data.pointerId;
            // With the centre at (300, 200) and the finger at (310, 190) the offset is (-10, 10);
            // dragging to (410, 190) then puts the centre at (400, 200), so the control does not
            // jump to the finger.
            grabOffset_ = p.centre - layout->CanvasPoint(data.position);
            Highlight(true);
        }
}

void UiLayoutEditor::OnDrag(engine::PointerEventData& data) {
    // Set before the tests, so the drag counts as used even when no control is held.
    data.used = true;
    UiDrivingLayout* layout = Layout();
    if (layout == nullptr || grabbed_.empty() || data.pointerId != pointer_) return;
    layout->MoveControl(grabbed_, layout->CanvasPoint(data.position) + grabOffset_);
}

void UiLayoutEditor::OnPointerUp(engine::PointerEventData& data) {
    if (grabbed_.empty() || data.pointerId != pointer_) return;
    UiDrivingLayout* layout = Layout();
    if (layout != nullptr) {
        // The release position may differ from the last drag, so the control is moved once more
        // before it is dropped.
        layout->MoveControl(grabbed_, layout->CanvasPoint(data.position) + grabOffset_);
        layout->DropControl(grabbed_);
    }
    // Highlight finds the control through grabbed_, so the outline must go before the name is
    // cleared.
    Highlight(false);
    grabbed_.clear();
}

}  // namespace game
