#pragma once
// GarageCamera: a named viewpoint of the garage (the node's name is its id: "MainMenu", "BodyColor",
// "BodyVinyl", "GlassColor", "Wheels", "Orbit"). The garage's rendering camera blends towards the
// active one; a plain viewpoint floats gently around where it was placed.

#include <optional>

#include <glm/vec3.hpp>

#include "framework/Base.h"

namespace game {

class GarageCamera : public Dorvek::Base {
  public:
    float blendSpeed = 5.0f;
    float fieldOfView = 40.0f;  // degrees, vertical
    glm::vec3 positionRange{0.0f};
    glm::vec3 positionSpeed{0.0f};
    glm::vec3 initPosition{0.0f};
    // When set, the viewpoint turns to face this world point when it is created.
    std::optional<glm::vec3> lookAt;

    // Runs when the garage makes this the active viewpoint.
    virtual void OnSelected() {}

    void OnCreate() override;
    void OnUpdate() override;
    // "blendSpeed", "fieldOfView", "positionRange", "positionSpeed", "lookAt".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
