#include "game/gameplay/MissionBasket.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/cars/Factory.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/MissionAudio.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/session/Player.h"

namespace game {

DORVEK_COMPONENT(MissionBasket);

void MissionBasket::OnTriggerEnter(engine::Collider& other) {
    // A car reports several colliders; only its sensor trigger stands for the whole car.
    if (!other.IsTrigger()) return;
    if (other.ReportNode().Layer() != PhysicsLayer::Vehicles()) return;
    Player* owner = CarOwner::OwnerOf(other);
    if (owner == nullptr) return;
    owner->stats.basket += 1;
    if (CarOwner::IsLocal(owner)) MissionAudio::Play(Factory::Sounds().peopleWow);
}

}  // namespace game
