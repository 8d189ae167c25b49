#pragma once
// The graphics quality the player chose: 1 medium, 2 high, 3 ultra, kept in the settings as
// "QualityLevel" (default 2). Each level sets the frame-rate cap of the renderer and how far away
// scenery detail still draws (DetailCuller); Set applies both at once.

namespace game {

struct QualityLevel {
    static constexpr const char* kKey = "QualityLevel";
    static constexpr int kMedium = 1, kHigh = 2, kUltra = 3;

    struct Detail {
        int frameRateCap;      // frames per second at most, 0 for none
        float detailDistance;  // factor on the distance up to which decoration draws
    };

    static int Get();
    // Stores and applies `level`; an unknown level is logged and ignored.
    static bool Set(int level);
    // Applies the stored level (start-up).
    static void Apply();
    static Detail DetailOf(int level);
    // The detail distance factor of the current level.
    static float DetailDistance();
};

}  // namespace game
