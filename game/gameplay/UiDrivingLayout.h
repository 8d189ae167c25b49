#pragma once
// UiDrivingLayout: arranges the driving controls below its node (children named as DrivingLayout's
// slots: Left, Right, Wheel, Throttle, Brake, Handbrake, Boost, and Tilt for tilt steering) from the
// control settings, and keeps them arranged: a change of the settings or of the screen's size or
// orientation re-arranges them in the same frame. Only the steering mode's controls are shown (nitro
// only for a car with nitro); under the left-handed mirror the screen parts in `mirrored` flip with
// them; `speedBox` rises above any control placed over it. In `preview` (the layout editor) every
// control of the mode shows and none drives, and the editor moves them with MoveControl.

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/OrientationLayout.h"
#include "game/gameplay/DrivingLayout.h"

namespace engine {
class Node;
}

namespace game {

class UiDrivingLayout : public engine::Component {
  public:
    bool preview = false;
    std::vector<engine::Handle<engine::Node>> mirrored;   // screen parts that flip with the controls
    std::vector<engine::Handle<engine::Node>> keepClear;  // fixed screen parts the default layout avoids
    engine::Handle<engine::Node> speedBox;

    // Arranges now from the settings (otherwise done in the late update when something changed).
    void Refresh();
    const std::vector<DrivingLayout::Placed>& Placement() const { return placed_; }
    // The control node (a child of this node) that `hit` belongs to, or nullptr.
    engine::Node* ControlOf(engine::Node* hit) const;
    // Screen pixels to canvas units.
    glm::vec2 CanvasPoint(glm::vec2 screenPixels) const;
    // The editor: shows a control with its centre at `centre` (canvas units) until StoreLayout or
    // a change of the settings.
    void MoveControl(const std::string& control, glm::vec2 centre);
    // Lets a moved control go: it settles on the nearest place clear of the other controls and of
    // the fixed screen parts, and the layout is kept.
    void DropControl(const std::string& control);
    void StoreLayout();
    void ResetLayout();

    void OnCreate() override;
    void OnLateUpdate() override;
    // "preview", "mirrored" and "keepClear" (paths), "speedBox" (path).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    struct Authored {
        engine::Handle<engine::Node> node;
        engine::OrientationLayout::Placement landscape, portrait;
    };
    Authored Capture(engine::Node& node) const;
    const engine::OrientationLayout::Placement& Current(const Authored& a) const;
    engine::OrientationLayout::Placement Shown(const Authored& a, bool mirror) const;
    glm::vec2 CanvasSize() const;
    void Arrange(bool reloadMoved);
    void WritePlaced();
    void WriteScreenParts();
    bool ShowsNitro() const;
    // Whether a placed control shows: all do but nitro, which needs a car with nitro (or the editor).
    bool Shows(const DrivingLayout::Placed& placed) const { return placed.control != "Boost" || nitro_; }

    DrivingLayout::Input input_;
    std::vector<DrivingLayout::Placed> placed_;
    std::vector<Authored> mirrored_, keepClear_;
    std::optional<Authored> speed_;
    float speedLift_ = 0.0f;
    bool nitro_ = true;  // ShowsNitro at the last Arrange
    bool dirty_ = true;
    bool captured_ = false;
};

}  // namespace game
