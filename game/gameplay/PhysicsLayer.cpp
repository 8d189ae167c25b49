/*
 * Resolves each layer name on the first call of its accessor and keeps the number in a
 * function-local static. The layer names must therefore be set up before that first call, as a
 * later change is not picked up.
 */
#include "game/gameplay/PhysicsLayer.h"

#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"

namespace game {

namespace {
int Named(const char* name) {
    const int layer = engine::Layers::NameToLayer(name);
    // A failed lookup becomes layer 0, so two names that both fail compare as the same layer.
    return layer < 0 ? 0 : layer;
}
}  // namespace

int PhysicsLayer::Default() {
    static const int layer = Named("Default");
    return layer;
}
int PhysicsLayer::Props() {
    static const int layer = Named("Props");
    return layer;
}
int PhysicsLayer::Detachables() {
    static const int layer = Named("Detachables");
    return layer;
}
int PhysicsLayer::Vehicles() {
    static const int layer = Named("Vehicles");
    return layer;
}
int PhysicsLayer::Road() {
    static const int layer = Named("Road");
    return layer;
}
int PhysicsLayer::Ball() {
    static const int layer = Named("Ball");
    return layer;
}
int PhysicsLayer::Bowling() {
    static const int layer = Named("Bowling");
    return layer;
}
int PhysicsLayer::Psiton() {
    static const int layer = Named("Psiton");
    return layer;
}

void PhysicsLayer::SetLayer(engine::Node& node, int layer, bool toChilderen) {
    node.SetLayer(layer);
    if (!toChilderen) return;
    // Passing true on is what carries the layer beyond the direct children.
    for (const auto& child : node.Children()) SetLayer(*child, layer, true);
}

}  // namespace game
