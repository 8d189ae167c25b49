#pragma once
// DrivingLayout: where the playing screen's driving controls go. Each steering mode has its own set
// of controls with default places per orientation, given from the bottom corners of the screen as at
// size 1 (`Slot`); at size s both the controls and their distances from the corner grow s times.
// The player's size is the wish: when the default layout would not fit at it (controls running
// into each other, off the screen or into the fixed parts of the screen such as the minimap), the
// largest smaller size that fits is used for every control, in the default and the edited layout alike.
// Controls the player moved keep their centre as a fraction of the screen; the left-handed mirror
// flips everything across the vertical middle line. All in canvas units, origin bottom left.

#include <glm/glm.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "game/settings/ControlSettings.h"

namespace game {

struct DrivingLayout {
    struct Slot {
        const char* control;  // the control node's name
        bool fromRight;       // measured from the bottom-right corner (else the bottom-left)
        glm::vec2 centre;     // the centre's distance from that corner at size 1
        glm::vec2 size;
    };
    struct Input {
        glm::vec2 canvas{1280.0f, 720.0f};
        SteeringMode mode = SteeringMode::Buttons;
        bool mirror = false;
        float scale = 1.0f;
        ControlSettings::Positions moved;
        std::vector<engine::Rect> keepClear;  // fixed parts of the screen the default layout avoids
        bool Portrait() const { return canvas.y > canvas.x; }
    };
    struct Placed {
        std::string control;
        glm::vec2 centre{0.0f};
        glm::vec2 size{0.0f};  // at size 1
        float scale = 1.0f;
        bool moved = false;
        engine::Rect Bounds() const;
    };
    // Space kept between controls and from the fixed parts, canvas units.
    static constexpr float kGap = 8.0f;
    static constexpr float kScaleStep = 0.05f;

    static std::span<const Slot> Defaults(SteeringMode mode, bool portrait);
    static float EffectiveScale(const Input& in);
    static std::vector<Placed> Place(const Input& in);
    // The fraction to keep for a control of `size` (at size 1) shown with its centre at `centre`:
    // held on the screen and, under the mirror, turned back into the right-handed layout.
    static glm::vec2 StoredFraction(glm::vec2 centre, glm::vec2 size, const Input& in);
    // The nearest centre to `centre` where a control of `scaledSize` is on the screen and `kGap`
    // clear of every obstacle (searched outwards in rings); `centre` itself when nothing is free.
    static glm::vec2 NearestFree(glm::vec2 centre, glm::vec2 scaledSize,
                                 const std::vector<engine::Rect>& obstacles, glm::vec2 canvas);
    // How far a box must rise to clear every placed control it overlaps (0 when it overlaps none).
    static float Lift(const engine::Rect& box, const std::vector<Placed>& placed);
    static bool Overlap(const engine::Rect& a, const engine::Rect& b, float gap = 0.0f);
};

}  // namespace game
