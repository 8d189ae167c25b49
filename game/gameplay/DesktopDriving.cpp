/*
 * Merges the controls registry into the values the car already holds for this frame. Throttle and
 * brake are raised if the registry asks for more, steering is added to the present value, and
 * boost overrides the throttle last. It therefore has to run after the touch pedals have written
 * their values.
 */
#include "game/gameplay/DesktopDriving.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/vehicle/CarController.h"
#include "framework/audio/AudioManager.h"
#include "framework/input/InputManager.h"
#include "game/gameplay/Playground.h"

namespace game {
namespace {
// The first frame of a press: down, not yet aged into a hold.
bool JustPressed(const Dorvek::InputManager::Button& b) {
    return b.isPointerDown && !b.isPointerHold;
}
}  // namespace

void DesktopDriving::Apply(engine::CarController& car) {
    using Dorvek::InputManager;
    const InputManager::Joystick& stick = InputManager::JoystickLeft;
    const bool stickActive = stick.isPointerDown || stick.isPointerHold;
    const float drive = stickActive ? stick.verticalValue : 0.0f;
    // One stick axis serves both pedals: a drive of -0.6 gives throttle 0 and brake 0.6.
    float throttle = std::max(drive, 0.0f);
    if (InputManager::Accelerate.isPointerDown) throttle = 1.0f;
    if (throttle > car.Throttle()) car.SetThrottle(throttle);
    // The brake pedal turns into reverse once the car stands.
    if (-drive > car.Brake()) car.SetBrake(-drive);

    float steer = stickActive ? stick.horizontalValue : 0.0f;
    // The buttons count when the stick gives no sideways value; Left and Right held together
    // cancel to 0.
    if (steer == 0.0f)
        steer = (InputManager::Right.isPointerDown ? 1.0f : 0.0f) -
                (InputManager::Left.isPointerDown ? 1.0f : 0.0f);
    // A car steer of 0.7 plus 0.5 here is held at 1. Calling this twice without a fresh steer
    // value in between would add the input twice.
    if (steer != 0.0f) car.SetSteer(std::clamp(car.Steer() + steer, -1.0f, 1.0f));

    if (InputManager::Break.isPointerDown) car.SetHandBrake(1.0f);
    if (InputManager::Boost.isPointerDown) {
        car.SetBoost(1.0f);
        car.SetThrottle(1.0f);
    }
    if (JustPressed(InputManager::Camera)) Playground::ChangeCamera();
    if (JustPressed(InputManager::Horn))
        if (auto clip = engine::AudioClip::Load(HornClip)) Dorvek::AudioManager::PlaySound(clip, 1.0f);
}

}  // namespace game
