#include "engine/vehicle/VehicleWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(VehicleWheel);

float VehicleWheel::SlideAmount() const {
    if (!grounded_) return 0.0f;
    const float side = std::clamp((sidewaysSlip_ - 0.09f) / 0.26f, 0.0f, 1.0f);
    return std::max(side, slipping_ ? 0.8f : 0.0f);
}

glm::vec3 VehicleWheel::CenterPosition() const {
    auto& t = GetTransform();
    // A compression of 0.1 in a travel of 0.25 leaves the centre 0.15 m below the node.
    float extension = suspensionDistance - compression_;
    return t.Position() - t.Up() * extension;
}

void VehicleWheel::OnLateUpdate() {
    Node* v = visual.Get();
    if (!v) return;
    // One rpm is 360 degrees in 60 seconds, so 6 degrees per second; fmod keeps the angle small,
    // so it does not lose float precision over a long drive.
    spinDeg_ = std::fmod(spinDeg_ + rpm_ * 6.0f * Time::DeltaTime(), 360.0f);
    auto& t = GetTransform();
    glm::quat steerRot = glm::angleAxis(glm::radians(steerAngleDeg_), glm::vec3(0, 1, 0));
    glm::quat spinRot = glm::angleAxis(glm::radians(spinDeg_), glm::vec3(1, 0, 0));
    // Spin applies first, about the wheel's own axle, then steering, then the node's rotation;
    // with the first two swapped, a steered wheel would wobble.
    v->GetTransform().SetPositionAndRotation(CenterPosition(), t.Rotation() * steerRot * spinRot);
}

void VehicleWheel::ReadFields(const Json& f, TemplateLinker& linker) {
    radius = f.value("radius", radius);
    suspensionDistance = f.value("suspensionDistance", suspensionDistance);
    targetPosition = f.value("targetPosition", targetPosition);
    springNpm = f.value("spring", springNpm);
    damperNsPm = f.value("damper", damperNsPm);
    steer = f.value("steer", steer);
    handbrake = f.value("handbrake", handbrake);
    front = f.value("front", front);
    if (f.contains("visual") && f["visual"].is_string()) {
        std::string path = f["visual"].get<std::string>();
        // The link is made when the linker runs the callback; visual keeps its value if no node
        // has that path.
        linker.Defer([this, path, &linker] {
            if (Node* n = linker.FindNode(path)) visual = HandleOf(n);
        });
    }
}

}  // namespace engine
