#pragma once
// Garage: the 3D showroom behind the menus. It shows the local player's selected car on its stand,
// parks the cars of the room's other players (15: a full room) each on its own place beside it, and blends
// the rendering camera towards the viewpoint the current screen asks for. The scene lives for the whole
// process; Load and Unload switch its cameras and lights on and off around play sessions (it plugs itself
// into the play session as its IGarage). One per process (`instance`).

#include <string>

#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/records/CarModel.h"
#include "game/session/IGarage.h"

namespace engine {
class Camera;
class Node;
}  // namespace engine

namespace game {

class Car;
class GarageCamera;
class Player;

class Garage : public Dorvek::Base, public IGarage {
  public:
    engine::Handle<engine::Node> carParent;
    std::vector<engine::Handle<engine::Node>> otherCarParents;
    engine::Handle<engine::Node> camerasParent;
    engine::Handle<engine::Node> additionalLights;
    engine::Handle<engine::Camera> garageCamera;
    std::vector<engine::Handle<GarageCamera>> cameras;
    // The room's ambient light and haze, set when the garage loads.
    glm::vec3 ambientColor{0.25f};
    glm::vec3 fogColor{0.0f};
    float fogDensity = 0.0f;

    static Garage* instance;
    static engine::Handle<GarageCamera> cam;
    static engine::Event<CarModelPtr>& OnSelectCar();

    // Menu music, cameras and lights on, and the profile's current car on the stand.
    void Load() override;
    void Unload() override;
    // Parks a remote player's car in the first free place beside the stand (nothing when its car of
    // that model is parked here already; not shown, logged once, when every place is taken). Drivers'
    // cars are parked too while the local player is in the menus.
    void CreateOtherCar(Player& player) override;
    // Destroys the local player's car, if it has one.
    static void Clear();
    // Shows `model` on the stand; nothing when that car id is already there. The car is built 0.1 s
    // later (after the old one is gone), then OnSelectCar is raised.
    static void SelectCar(const CarModelPtr& model);
    // Makes the viewpoint named `id` the active one; an unknown name leaves none active.
    static void SetCamera(const std::string& id);
    // The local car on the stand, or nullptr.
    static Car* LocalCar();
    // Switches the head lights of the car on the stand.
    static void SetHeadLights(bool on);
    // Paints and fits the car on the stand as `look` says, leaving its model unchanged (a preview).
    static void PreviewCustomization(const CarCustomization& look);
    // Applies the stand car's model (its customization, then its upgrades) to the car object.
    static void ApplyModel();
    // The model of the car on the stand (the local player's), or nullptr.
    static CarModelPtr ShownModel();
    // A viewpoint's vertical field of view on a screen of `aspect` (width / height): on screens taller
    // than wide it widens so the car keeps the width it has in landscape (at most 75 degrees).
    static float FieldOfViewFor(float degrees, float aspect);
    // The active viewpoint's name, empty when none.
    static std::string CameraName();

    void OnCreate() override;
    void OnDestroy() override;
    void OnLateUpdate() override;
    // "carParent", "otherCarParents" ([paths]), "camerasParent", "additionalLights", "ambientColor",
    // "fogColor", "fogDensity".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    static void PrepareShownCar(Car* car);
    static void PrepareParkedCar(Car& car);
    bool IsPlace(const engine::Node* node) const;
    engine::Node* FreePlace() const;
    int selectRequest_ = 0;
    bool reportedFull_ = false;
};

}  // namespace game
