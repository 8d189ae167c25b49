/*
 * Sends the local car's state to the other players at a fixed rate. OnUpdate turns frame time into
 * steps, and each Step writes its messages into the shared `buffer_` and sends them one after the
 * other.
 */
#include "game/online/RadioCar_Mine.h"

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/network/NetPlayer.h"
#include "game/online/RoomPayloads.h"

namespace game {

DORVEK_COMPONENT(RadioCar_Mine);

void RadioCar_Mine::OnEnable() {
    counter_ = 0;
    elapsed_ = 0.0;
}

void RadioCar_Mine::OnUpdate() {
    elapsed_ += engine::Time::UnscaledDeltaTime();
    // At most one send a frame; a long frame does not make a burst.
    if (elapsed_ < kSendInterval) return;
    // Carries the remainder over, unless it is itself longer than an interval (about 0.067 s).
    // After 0.08 s about 0.013 s is kept; after 0.2 s the remainder of 0.133 s is dropped.
    elapsed_ = elapsed_ - kSendInterval > kSendInterval ? 0.0 : elapsed_ - kSendInterval;
    Step();
}

void RadioCar_Mine::Step() {
    PlayerPtr owner = Owner();
    if (!owner || !owner->net || owner->net->IsOther()) return;
    // Counts driving and parked steps alike. At 15 steps a second the car model goes out about
    // every two seconds while driving and every second while parked.
    ++counter_;
    engine::ICarController* controller = Controller();
    Dorvek::Network::NetPlayer& net = *owner->net;
    const auto send = [&] { net.SendUnreliable(Dorvek::Network::Target::Other, buffer_, -1); };
    if (controller != nullptr && controller->CanControl()) {
        RoomPayloads::Motion m;
        m.inputs =
            RoomPayloads::InputFlags(controller->Throttle(), controller->Brake(), controller->HandBrake(),
                                     controller->Boost(), controller->Steer(), controller->MovingDirection());
        m.clutch = RoomPayloads::ClutchByte(controller->Clutch());
        const engine::Transform& t = GetNode().GetTransform();
        m.position = t.Position();
        m.rotation = t.Rotation();
        if (engine::RigidBody* body = Body()) m.velocity = body->Velocity();
        // Beyond the wire's range (far outside the playground) nothing is sent rather than a wrapped value.
        if (RoomPayloads::WriteInPlaying(buffer_, m)) send();
        // Does not depend on the motion message above, so the model is still sent when the
        // position was out of range.
        if (counter_ % 30 == 0 && owner->carModel) {
            RoomPayloads::WriteCarModel(buffer_, RadioMessageType::CarModel, *owner->carModel);
            send();
        }
    } else if (counter_ % 15 == 0 && owner->carModel) {
        RoomPayloads::WriteCarModel(buffer_, RadioMessageType::InGarage, *owner->carModel);
        send();
    }
}

}  // namespace game
