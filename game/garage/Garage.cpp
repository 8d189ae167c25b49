/*
 * Runs the showroom through static calls that act on the one `instance` and on the player in
 * PlayInfo. Load switches the scene on and asks for the profile's car; SelectCar empties the
 * stand, builds the new car after a short delay and then raises OnSelectCar for panels that follow
 * the choice. Remote cars take a separate path, through CreateOtherCar to a free place. SetCamera
 * only picks a viewpoint: OnLateUpdate does the moving, a step each frame.
 */
#include "game/garage/Garage.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/ICarController.h"
#include "framework/audio/AudioManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarPilot.h"
#include "game/garage/GarageCamera.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(Garage);

Garage* Garage::instance = nullptr;
engine::Handle<GarageCamera> Garage::cam;

engine::Event<CarModelPtr>& Garage::OnSelectCar() {
    // Built on the first call, so a listener can subscribe before a garage exists and the order of
    // static initialisation does not matter.
    static engine::Event<CarModelPtr> event;
    return event;
}

void Garage::OnCreate() {
    instance = this;
    if (engine::Node* parent = camerasParent.Get()) {
        if (auto* c = parent->GetComponentInChildren<engine::Camera>(true))
            garageCamera = engine::HandleOf(c);
        cameras.clear();
        cameras.reserve(8);
        for (auto* v : parent->GetComponentsInChildren<GarageCamera>(true))
            cameras.push_back(engine::HandleOf(v));
    }
    // The garage outlives scene loads, like the screens over it.
    if (!GetNode().Parent()) engine::DontDestroyOnLoad(&GetNode());
    if (PlaySession* session = PlaySession::Active()) session->SetGarage(this);
}

void Garage::OnDestroy() {
    // If another garage has since become `instance`, destroying this one must not clear the shared
    // pointer or detach the other from the session.
    if (instance != this) return;
    instance = nullptr;
    if (PlaySession* session = PlaySession::Active(); session && session->Garage() == this)
        session->SetGarage(nullptr);
}

void Garage::Load() {
    Dorvek::AudioManager::PlayMusic("Menu", 0.6f);
    // The showroom shares the world with the playground: it is only there while the garage is.
    for (const auto& child : GetNode().Children()) child->SetActive(true);
    if (auto* n = camerasParent.Get()) n->SetActive(true);
    if (auto* n = additionalLights.Get()) n->SetActive(true);
    // These settings are global and Unload does not restore them, so they stay in force until
    // something else sets them.
    engine::RenderSettings::AmbientColor() = ambientColor;
    engine::RenderSettings::FogColor() = fogColor;
    engine::RenderSettings::FogDensity() = fogDensity;
    Clear();
    SelectCar(Profile::Car::Current());
}

void Garage::Unload() {
    if (auto* n = camerasParent.Get()) n->SetActive(false);
    if (auto* n = additionalLights.Get()) n->SetActive(false);
    for (const auto& child : GetNode().Children()) child->SetActive(false);
}

void Garage::Clear() {
    if (PlayInfo::player) PlayInfo::player->DestroyCar();
}

Car* Garage::LocalCar() {
    return PlayInfo::player ? PlayInfo::player->car.Get() : nullptr;
}

void Garage::SelectCar(const CarModelPtr& model) {
    // The delayed call and the stand need the instance, and the car needs a player to own it.
    // Without them the request is dropped and no event is raised.
    if (!model || !instance || !PlayInfo::player) return;
    Player& player = *PlayInfo::player;
    PlaySession* session = PlaySession::Active();
    // Without a session the shown id counts as unknown (-1), so the car is rebuilt even if it is
    // the same one.
    const int shown = session ? session->CarId(player) : -1;
    // Returns before the event: picking the car already shown tells listeners nothing.
    if (shown >= 0 && shown == model->id) return;
    Clear();
    // Only the latest request builds: browsing quickly must not stack cars on the stand.
    const int request = ++instance->selectRequest_;
    // Picking three cars within 0.1 s makes, say, requests 1, 2 and 3. When the first two
    // callbacks fire, selectRequest_ is already 3, so they return and only the third car is built.
    instance->DelayCall(0.1f, [model, request] {
        // The garage or the player may be gone by the time the delay ends, so both are checked
        // again.
        if (!instance || request != instance->selectRequest_ || !PlayInfo::player) return;
        // CreateCar is given only the parent node, so the model has to be on the player
        // beforehand.
        PlayInfo::player->carModel = model;
        if (PlayInfo::player->CreateCar(instance->carParent.Get())) PrepareShownCar(LocalCar());
        // Raised even when CreateCar fails: listeners follow the chosen model, not the built car.
        OnSelectCar().Invoke(model);
    });
}

void Garage::PrepareShownCar(Car* car) {
    if (!car) return;
    PrepareParkedCar(*car);
}

void Garage::PrepareParkedCar(Car& car) {
    // A car on show stands still with its lamps on and nobody at the wheel.
    if (engine::ICarController* controller = car.Controller()) {
        controller->SetCanControl(false);
        controller->SetHeadLight(true);
    }
    if (CarPilot* pilot = car.Pilot()) pilot->GetNode().SetActive(false);
    // Parked where it was built, at rest: it must not roll into its neighbours.
    if (auto* body = car.GetNode().GetComponent<engine::RigidBody>()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocityRadians(glm::vec3(0.0f));
    }
}

void Garage::SetHeadLights(bool on) {
    if (Car* car = LocalCar())
        if (engine::ICarController* controller = car->Controller()) controller->SetHeadLight(on);
}

void Garage::PreviewCustomization(const CarCustomization& look) {
    if (Car* car = LocalCar()) car->SetCostumization(look);
}

void Garage::ApplyModel() {
    if (PlayInfo::player) PlayInfo::player->PerformModelToCar();
}

// SelectCar changes carModel only in its delayed step, so for about 0.1 s after a pick this still
// returns the previous model.
CarModelPtr Garage::ShownModel() {
    return PlayInfo::player ? PlayInfo::player->carModel : nullptr;
}

// Null is refused first, because a place whose handle no longer resolves also yields null and
// would otherwise match.
bool Garage::IsPlace(const engine::Node* node) const {
    return node != nullptr && std::any_of(otherCarParents.begin(), otherCarParents.end(),
                                          [node](const auto& place) { return place.Get() == node; });
}

engine::Node* Garage::FreePlace() const {
    // Places are tried in the order they were listed. Destroyed children can still hang under a
    // place, so they do not count as occupying it; a place with no children passes the same test.
    for (const auto& place : otherCarParents) {
        engine::Node* p = place.Get();
        if (p != nullptr && std::all_of(p->Children().begin(), p->Children().end(),
                                        [](const auto& c) { return c->IsDestroyed(); }))
            return p;
    }
    return nullptr;
}

void Garage::CreateOtherCar(Player& player) {
    // Parked here already as that model (a driver's motion reaches this while we are in the menus):
    // it stays where it is.
    if (Car* parked = player.car.Get(); parked != nullptr && !parked->GetNode().IsDestroyed() &&
                                        player.carModel && parked->Id() == player.carModel->id &&
                                        IsPlace(parked->GetNode().Parent())) {
        // Its position is kept, but control is locked and its speed cleared again, in case either
        // has changed since it was parked.
        PrepareParkedCar(*parked);
        return;
    }
    // Done before looking for a place, so that the one held by this player's old car can be found
    // free when only the model changed.
    player.DestroyCar();
    // Never the stand nor the middle of the room: without a free place the car is not shown.
    engine::Node* place = FreePlace();
    if (place == nullptr) {
        // The flag is not reset when a place becomes free, so the warning appears once in the
        // garage's life.
        if (!reportedFull_)
            engine::Log::Warning("[Garage] every parking place is taken: a remote car is not shown");
        reportedFull_ = true;
        return;
    }
    if (player.CreateCar(place))
        if (Car* car = player.car.Get()) PrepareParkedCar(*car);
}

void Garage::SetCamera(const std::string& id) {
    // Asking for the active viewpoint again must not run OnSelected, which would restart an orbit
    // from the rendering camera's position.
    if (GarageCamera* c = cam.Get(); c && c->GetNode().Name() == id) return;
    // Cleared before the search, so after an unknown name OnLateUpdate finds no viewpoint and the
    // camera stays where it is.
    cam = {};
    if (!instance) return;
    for (auto& h : instance->cameras) {
        GarageCamera* c = h.Get();
        if (c && c->GetNode().Name() == id) {
            cam = h;
            c->OnSelected();
            return;
        }
    }
    engine::Log::Warning("[Garage] no viewpoint named \"" + id + "\"");
}

std::string Garage::CameraName() {
    GarageCamera* c = cam.Get();
    return c ? c->GetNode().Name() : std::string();
}

// Running after the normal updates lets the camera follow the position a moving viewpoint took in
// this same frame.
void Garage::OnLateUpdate() {
    GarageCamera* view = cam.Get();
    engine::Camera* camera = garageCamera.Get();
    if (!view || !camera) return;
    const float dt = engine::Time::DeltaTime();
    // At the default blendSpeed of 5, a 0.02 s frame covers a tenth of what is left. The clamp
    // keeps a long frame from overshooting the viewpoint.
    const float f = std::clamp(dt * view->blendSpeed, 0.0f, 1.0f);
    auto& t = camera->GetNode().GetTransform();
    const auto& v = view->GetNode().GetTransform();
    t.SetPosition(t.Position() + (v.Position() - t.Position()) * f);
    // A quaternion and its negative are the same rotation, so a negative dot product is cured by
    // flipping one of them.
    glm::quat from = t.Rotation(), to = v.Rotation();
    // Component-wise blend on the shorter arc, then normalised.
    if (glm::dot(from, to) < 0.0f) to = -to;
    t.SetRotation(glm::normalize(from * (1.0f - f) + to * f));
    const float fov = camera->FieldOfViewDegrees();
    const float target = FieldOfViewFor(view->fieldOfView, camera->ScreenAspect());
    // The lens ignores blendSpeed and closes the gap at a rate of 1 per second, so by default it
    // settles more slowly than the position.
    camera->SetFieldOfViewDegrees(fov + (target - fov) * std::clamp(dt, 0.0f, 1.0f));
}

float Garage::FieldOfViewFor(float degrees, float aspect) {
    // Landscape and square screens use the angle as given; so does an aspect of zero or less,
    // which could not be divided by.
    if (aspect >= 1.0f || aspect <= 0.0f) return degrees;
    const float half = glm::radians(degrees) * 0.5f;
    // For 40 degrees at aspect 0.5: tan(20) / 0.5 = 0.728, whose arctangent is about 36, giving 72
    // degrees. At 0.45 the result would be about 78, so the cap of 75 applies.
    return std::min(75.0f, glm::degrees(2.0f * std::atan(std::tan(half) / aspect)));
}

void Garage::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string car = f.value("carParent", std::string()),
                      cams = f.value("camerasParent", std::string()),
                      lights = f.value("additionalLights", std::string());
    if (f.contains("ambientColor")) ambientColor = engine::JsonVec3(f["ambientColor"], ambientColor);
    if (f.contains("fogColor")) fogColor = engine::JsonVec3(f["fogColor"], fogColor);
    fogDensity = f.value("fogDensity", fogDensity);
    std::vector<std::string> places;
    if (f.contains("otherCarParents") && f["otherCarParents"].is_array())
        for (auto& s : f["otherCarParents"])
            if (s.is_string()) places.push_back(s.get<std::string>());
    // Paths are resolved later, when the nodes they name can be looked up. The strings are
    // captured by value because they are locals here; the linker is captured by reference and must
    // still exist when the call runs.
    linker.Defer([=, this, &linker] {
        carParent = linker.NodeAt(car);
        camerasParent = linker.NodeAt(cams);
        additionalLights = linker.NodeAt(lights);
        otherCarParents.clear();
        for (auto& s : places) otherCarParents.push_back(linker.NodeAt(s));
    });
}

}  // namespace game
