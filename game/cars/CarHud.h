#pragma once
// The name plate over a remote player's car: it stands where the car is, turns to face away from the
// camera (the leg upright, the name square to the view, so it reads the right way round from any side
// and from above), hangs on a leg down to the car and grows with distance by the Factory's curves, so a far
// car's name stays readable. It shows only over a car that is shown and driven (not over a car parked in the
// garage, nor one of a scene that is off), and where plates of bunched cars cover each other on screen the
// farther ones fade. It shows the owner's name shaped for Persian display and follows renames; it goes
// away with its car or its owner.

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Camera;
class TextMesh;
}  // namespace engine

namespace game {

class Car;
class Player;

class CarHud : public engine::Component {
  public:
    // Opacity of a plate behind a nearer one it overlaps on screen.
    static constexpr float kCoveredAlpha = 0.15f;

    engine::Handle<engine::Node> leg;  // a quad stretched from the plate down to the car
    engine::Handle<engine::TextMesh> displayName;
    float heightBase = -3.0f;
    engine::Handle<Car> car;
    std::weak_ptr<Player> owner;
    std::string prevName;

    // The live plates.
    static const std::vector<CarHud*>& All();

    // Follows `player` and its car from now on; returns this plate.
    CarHud* Setup(const std::shared_ptr<Player>& player);

    // The leg's size for a car `distance` from the camera standing `heightAboveLocal` above the local
    // player's car: (width, height).
    glm::vec2 LegSize(float distance, float heightAboveLocal) const;
    // Whether the plate is drawn this frame, and its name's opacity.
    bool Shown() const { return shown_; }
    float Alpha() const { return alpha_; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnLateUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Show(bool shown);
    // The name's screen rectangle (centre, half size in pixels) and its distance in front of the
    // camera; false when it is behind the camera.
    bool Measure(const engine::Camera& camera, const glm::vec3& centre, float size);
    bool Covered() const;

    bool hadCar_ = false;
    bool shown_ = true;
    float alpha_ = 1.0f;
    bool onScreen_ = false;
    glm::vec2 screenCentre_{0.0f}, screenHalf_{0.0f};
    float depth_ = 0.0f;
};

}  // namespace game
