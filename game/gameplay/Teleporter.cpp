#include "game/gameplay/Teleporter.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/session/ITeleporter.h"

namespace game {

DORVEK_COMPONENT(Teleporter);

void Teleporter::OnTriggerEnter(engine::Collider& other) {
    // The object is the body's node: a car's chassis collider stands for the car.
    engine::Node& node = other.ReportNode();
    for (engine::Node* n = &node; n != nullptr; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            if (auto* t = dynamic_cast<ITeleporter*>(c.get())) {
                t->Teleport();
                return;
            }
        }
    }
}

}  // namespace game
