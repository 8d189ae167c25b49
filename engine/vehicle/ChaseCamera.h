#pragma once
// The camera that follows the driven car. View modes (behind, far behind, bonnet, top-down) are cycled by
// NextViewMode; the player can swing the view around the car by dragging (the touch surface over the
// playground feeds OrbitInput each frame), and in the behind modes the swing eases back after a pause.
// Runs in OnLateUpdate, after the car has moved; sets the field of view of a Camera on its node.
//
// The camera trails its place behind the car as a first-order follow solved exactly over each frame
// (the car taken to move steadily within it), so how far it hangs back at a given speed is the same
// at 30 and at 144 frames a second. It is never drawn inside anything: a sphere as wide as the near
// plane's corners is swept from above the car to that place (passing through the followed car
// itself), and the camera stops where the sphere first touches a wall, the ground or another car;
// when that is close, it looks for a way out higher up (over a low wall or a car) first.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class ChaseCamera : public Component {
  public:
    enum class ViewMode { Chase = 0, FarChase = 1, Hood = 2, TopDown = 3, Count = 4 };

    // Written by the playground's touch surface: whether a finger is down, and how far it dragged
    // (inches) since the camera last took the amount, which it does every frame: a finger that rests
    // turns nothing.
    struct OrbitInput {
        static bool Active;
        static glm::vec2 Delta;
    };

    void SetTarget(Node* target);
    Node* Target() const { return target_.Get(); }
    ViewMode Mode() const { return mode_; }
    void SetMode(ViewMode mode);
    // Switches to the next view mode (wraps).
    void NextViewMode();
    // Puts the camera where it wants to be now, without easing (after a teleport or a mode change).
    void Snap();

    float HorizontalOrbitDeg() const { return orbitYawDeg_; }
    float VerticalOrbitDeg() const { return orbitPitchDeg_; }

    float horizontalOrbitSpeed = 90.0f;  // degrees per inch dragged
    float verticalOrbitSpeed = 45.0f;
    float baseFieldOfView = 60.0f;
    float speedFieldOfView = 15.0f;  // added at 200 km/h and above
    float followSharpness = 8.0f;    // per second
    float orbitReturnDelay = 2.0f;   // seconds without a drag before the swing eases back
    float clearance = 0.5f;          // metres the camera keeps from anything it could see into

    void OnLateUpdate() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void Desired(glm::vec3& position, glm::quat& rotation, glm::vec3& focus) const;
    // The smoothed place after `dt` seconds towards `desired`.
    glm::vec3 Follow(const glm::vec3& desired, float dt);
    // `wanted` pulled in towards `focus` so the camera stays `clearance` from every obstacle, tilted
    // up (eased over `dt`; at once for 0) where that finds more room.
    glm::vec3 KeepClear(const glm::vec3& focus, const glm::vec3& wanted, float dt);
    Handle<Node> target_;
    ViewMode mode_ = ViewMode::Chase;
    float orbitYawDeg_ = 0.0f;
    float orbitPitchDeg_ = 0.0f;
    float sinceOrbit_ = 100.0f;
    float headingYaw_ = 0.0f;
    bool snapNext_ = true;
    glm::vec3 follow_{0.0f};   // the smoothed place, before KeepClear
    glm::vec3 desired_{0.0f};  // last frame's desired place
    float lift_ = 0.0f;        // degrees the way out is tilted up from the wanted one
};

}  // namespace engine
