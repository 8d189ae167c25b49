#pragma once
// The car's shader programs, registered with the engine's shader library when the game starts:
// "CarPaint" (the body: two-tone colour shifting with the view, clear coat reflecting a sky and a
// horizon, metallic flakes, the vinyl decal), "CarGlass" (see-through tinted glass that mirrors the
// sky at grazing angles) and "CarLamp" (a lamp's glow, unlit).

namespace game {

struct CarShaders {
    // Registers the three programs (again after a test reset the library); true when all were taken.
    static bool Register();
};

}  // namespace game
