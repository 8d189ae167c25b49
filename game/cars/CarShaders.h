#pragma once
// The car's shader programs, registered with the engine's shader library when the game starts:
// "CarPaint" (the body: two-tone colour shifting with the view, clear coat reflecting what is around
// it, metallic flakes, the vinyl decal; the only definition of that program), "CarGlass" (see-through
// tinted glass that mirrors its surroundings at grazing angles) and "CarLamp" (a lamp's glow, unlit).

namespace game {

struct CarShaders {
    // Registers the three programs (again after a test reset the library); true when all were taken.
    static bool Register();
};

}  // namespace game
