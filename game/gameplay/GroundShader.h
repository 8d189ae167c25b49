#pragma once
// The playground's "Ground" program: the map's vertex colours with a grain per surface. The map is
// flat-shaded geometry with one colour per triangle, drawn in one call per area; its vertex alpha
// carries a surface code (asphalt, grass, dirt, sand, or plain), and the program tints the colour with
// that surface's channel of one tileable detail texture (assets/Scenes/Playground/GroundDetail.png,
// made by tools/textures/make_ground.py), sampled in world space at two scales so the tiling never
// shows. Plain surfaces (paint, walls, props) keep their flat colour.

namespace game {

struct GroundShader {
    // The surface codes the map's generator writes into the vertex alpha (code / 20).
    static constexpr int kPlain = 20;
    static constexpr int kAsphalt = 18;
    static constexpr int kGrass = 16;
    static constexpr int kDirt = 14;
    static constexpr int kSand = 12;
    // Registers the program (again after a test reset the library); true when it was taken.
    static bool Register();
};

}  // namespace game
