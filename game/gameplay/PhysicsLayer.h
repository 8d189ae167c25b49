#pragma once
// The project's physics layers by name, looked up once, and a helper to put a whole object (and, when
// asked, everything under it) on one layer.

namespace engine {
class Node;
}

namespace game {

struct PhysicsLayer {
    static int Default();
    static int Props();
    static int Detachables();
    static int Vehicles();
    static int Road();
    static int Ball();
    static int Bowling();
    static int Psiton();

    // Sets `node`'s layer and, with `toChilderen`, that of all its descendants, depth first.
    static void SetLayer(engine::Node& node, int layer, bool toChilderen);
};

}  // namespace game
