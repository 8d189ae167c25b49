#pragma once
// How bots play football. Bots of a room form two sides by seat: side 0 attacks the keeper's goal
// (PlaygroundRoutes::goal) and defends the other (ownGoal), side 1 the reverse. Any goal scores for
// whoever touched the ball last, so a side's own goal is simply the one it never shoots at. On each
// side one chaser goes for the ball: it comes round to the side of the ball that faces away from the
// goal it attacks, lines up and drives through the ball towards that goal; the others support, one
// back between the ball and their own goal, the rest wide and ahead. Pure geometry on the pitch's
// ground plane, so the tests can script a case without a world.

#include <algorithm>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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
// `lineUp`: how far behind the ball the car lines up when it has to come round (a still ball on its
// spot is best run at from further back, at striking speed).
inline constexpr float kChaserLineUp = 9.0f;
std::vector<glm::vec3> ChaserPath(const glm::vec3& car, const glm::vec3& ball, const glm::vec3& target,
                                  const Pitch& pitch, float lineUp = kChaserLineUp);

// Where a supporting player waits; `rank` spreads the wings apart.
glm::vec3 SupportSpot(FootballRole role, int rank, const glm::vec3& ball, int side, const Pitch& pitch);

// Where a chaser waits for the ball on its spot: behind it on the line from the goal it attacks, or,
// `aside` (the other side kicks off), off that line, out of the struck ball's way.
glm::vec3 KickOffSpot(int side, const Pitch& pitch, bool aside = false);

// A start place for `side`: one the start faces the wrong way for (towards the side's own goal) is
// turned round the ball's spot, so both sides start as far from the ball, facing the goal they attack.
void KickOffPlace(int side, const Pitch& pitch, glm::vec3& position, glm::quat& rotation);

// What a player learns of the ball's resets by watching it: every touch sends the ball back to its
// spot kResetAfter seconds later, each touch on its own clock. A strike is only worth making while
// the ball can reach a goal before its next reset, and a kick-off struck before the last pending
// reset has run is undone by it. Touches are told from the ball changing speed with a car beside it.
class BallWatch {
  public:
    static constexpr float kResetAfter = 5.0f;
    static constexpr float kTouchReach = 5.0f;  // a car's middle this near the ball's can touch it
    static constexpr float kTouchKick = 1.5f;   // m/s of sudden change in the ball's velocity
    static constexpr float kSameTouch = 0.4f;   // seconds: one push is one touch
    static constexpr float kAtSpot = 0.6f;      // metres

    void Observe(double now, const glm::vec3& ball, const std::vector<glm::vec3>& cars,
                 const glm::vec3& spot);
    // On its spot and at rest (put back, or never touched).
    bool AtSpot() const { return atSpot_; }
    // Seconds until the ball next goes back to its spot; a large figure when no reset is pending.
    float SecondsToReset(double now) const;
    // When the last pending reset has run (`now` when none is pending).
    double SettledAt(double now) const;
    // Since when the ball has lain on its spot with no reset pending.
    double QuietSince() const { return std::max(atSpotSince_, lastRan_); }
    // Whose kick-off it is (while the ball is away from its spot: the next one). The sides take
    // turns, each time the ball is put back.
    int KickOffSide() const { return (atSpot_ ? kickOffs_ : kickOffs_ + 1) % 2; }
    // How often the ball has been put back.
    int Resets() const { return kickOffs_; }

  private:
    std::vector<double> resets_;  // when each pending reset runs
    glm::vec3 last_{0.0f}, velocity_{0.0f};
    double lastAt_ = -1.0, lastTouch_ = -100.0;
    double atSpotSince_ = 0.0, lastRan_ = 0.0;
    int kickOffs_ = 0;
    bool atSpot_ = true;
};

}  // namespace game::bots
