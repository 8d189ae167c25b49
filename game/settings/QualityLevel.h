#pragma once
// The graphics quality the player chose: 1 medium, 2 high, 3 ultra, kept in the settings as
// "QualityLevel" (default 2). Each level sets the renderer's frame-rate cap, the share of the window's
// pixels the 3D scene is drawn at (the UI stays sharp), which cars show their shadow (BlobShadow), how
// many particles effects emit, and how far away scenery detail still draws (DetailCuller); Set stores
// the level and applies all of them at once.

#include "engine/render/GraphicsSettings.h"

namespace game {

struct QualityLevel {
    static constexpr const char* kKey = "QualityLevel";
    static constexpr int kMedium = 1, kHigh = 2, kUltra = 3;

    struct Detail {
        int frameRateCap;      // frames per second at most, 0 for none
        float detailDistance;  // factor on the distance up to which decoration draws
        float renderScale;     // the 3D scene's share of the window's width and height
        engine::GraphicsSettings::Detail shadows, effects;
    };

    static int Get();
    // Stores and applies `level`; an unknown level is logged and ignored.
    static bool Set(int level);
    // Applies the stored level (start-up).
    static void Apply();
    static Detail DetailOf(int level);
    // The game's frame rate: 60 while playing (the level's cap may hold it lower), the menus' rate
    // ("graphics_menu_fps", 30 by default) in the menus and the garage.
    static void ApplyFrameRate(bool playing);
    // The detail distance factor of the current level.
    static float DetailDistance();
};

}  // namespace game
