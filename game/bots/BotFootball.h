#pragma once
// How bots play football. Bots of a room form two sides by seat: side 0 attacks the keeper's goal
// (PlaygroundRoutes::goal) and defends the other (ownGoal), side 1 the reverse. Any goal scores for
// whoever touched the ball last, so a side's own goal is simply the one it never shoots at. On each
// side one chaser goes for the ball: it comes round to the side of the ball that faces away from the
// goal it attacks, lines up and drives through the ball towards that goal; the others support, one
// back between the ball and their own goal, the rest wide and ahead. Pure geometry on the pitch's
// ground plane, so the tests can script a case without a world.

#include <vector>

#include <glm/glm.hpp>

namespace game::bots {

struct Pitch {
    glm::vec3 centre{0.0f};
    float halfLength = 40.0f;  // along the line between the goals
    float halfWidth = 25.0f;
    glm::vec3 goalA{0.0f};  // side 0 attacks it
    glm::vec3 goalB{0.0f};  // side 1 attacks it

    // From the playground's routes: the ball's spot is the centre, the goals its ends.
    static Pitch FromRoutes();
    glm::vec3 AttackedGoal(int side) const { return side == 0 ? goalA : goalB; }
    glm::vec3 OwnGoal(int side) const { return side == 0 ? goalB : goalA; }
    // `p` moved inside the pitch, `margin` metres from the walls, on the ground.
    glm::vec3 Inside(const glm::vec3& p, float margin = 4.0f) const;
};

enum class FootballRole { Chaser, Back, Wing };

struct FootballPlayer {
    glm::vec3 position{0.0f};
    int side = 0;
};

// The role of each player: per side the one nearest the spot behind the ball chases (a tie goes to
// the earlier player), one other covers the back, the rest play wide.
std::vector<FootballRole> AssignRoles(const std::vector<FootballPlayer>& players, const glm::vec3& ball,
                                      const Pitch& pitch);

// The chaser's drive: waypoints that come round the ball on the car's side (never through it), line
// up behind it and run through it towards the attacked goal.
std::vector<glm::vec3> ChaserPath(const glm::vec3& car, const glm::vec3& ball, int side, const Pitch& pitch);
// The same, shooting at `target` (a point in the attacked goal, such as the part its keeper leaves).
std::vector<glm::vec3> ChaserPath(const glm::vec3& car, const glm::vec3& ball, const glm::vec3& target,
                                  const Pitch& pitch);

// Where a supporting player waits; `rank` spreads the wings apart.
glm::vec3 SupportSpot(FootballRole role, int rank, const glm::vec3& ball, int side, const Pitch& pitch);

}  // namespace game::bots
