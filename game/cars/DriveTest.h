#pragma once
// A test track built in code (a wide flat road, a kicker ramp and a banked curve) and a scripted drive
// over it that prints how a car performs: the quick way to feel a tuning change without a phone.
// `dorvek --headless --drive-test` runs it.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/records/CarUpgrades.h"

namespace engine {
class Node;
}

namespace game {

struct TestTrack {
    engine::Node* root = nullptr;
    glm::vec3 straightStart{0.0f, 0.3f, -2500.0f};  // heading +z, 5 km of road ahead
    glm::vec3 rampApproach{400.0f, 0.3f, -250.0f};  // heading +z towards the ramp
    float rampStartZ = 0.0f, rampLength = 25.0f, rampHeight = 2.5f;
    glm::vec3 curveCentre{-600.0f, 0.0f, 0.0f};
    float curveInner = 50.0f, curveOuter = 72.0f, curveBankDeg = 15.0f;
    float curveSweepDeg = 270.0f;  // from +x round towards +z
    // Height of the banked road at `radius` from the centre.
    float CurveHeight(float radius) const;
};

struct DriveTestFigures {
    float zeroTo60Seconds = -1.0f;
    float zeroTo100Seconds = -1.0f;
    float topSpeedKmh = 0.0f;
    float configuredTopSpeedKmh = 0.0f;
    float stopFrom100Seconds = -1.0f;
    float stopFrom100Metres = -1.0f;
    float leftYawRate = 0.0f;   // rad/s, negative turns left
    float rightYawRate = 0.0f;  // rad/s
    float lowestUpInTurns = 1.0f;
    // Radius of the circle driven at full lock holding 20 and 60 km/h, metres.
    float turnRadius20Metres = -1.0f;
    float turnRadius60Metres = -1.0f;
    float mostRollDegrees = 0.0f;   // body roll, the largest seen in any turn
    float mostPitchDegrees = 0.0f;  // squat or dive, the largest seen at full throttle or brake
    float driftScore = 0.0f;
    float jumpHeight = 0.0f;  // metres above the road, the jump statistic
    float airSeconds = 0.0f;
    float landingCompression = 0.0f;  // the springs' deepest travel after the jump, 1 = bump stop
    bool landedUpright = false;
    float bankedCurveDegrees = 0.0f;  // how far round the banked curve the car got
    float lowestUpOnCurve = 1.0f;
    bool resetUpright = false;

    // Each figure as "name = value" lines.
    std::vector<std::string> Lines() const;
    // True when every figure is what a drivable car must show.
    bool Plausible(std::string* why = nullptr) const;
};

class DriveTest {
  public:
    // Builds the track under `parent` (nullptr: a scene root).
    static TestTrack BuildTrack(engine::Node* parent = nullptr);
    // Drives car `carId` with `upgrades` over a fresh track and returns the figures; the track and the
    // car are destroyed afterwards.
    static DriveTestFigures Run(int carId, const CarUpgrades& upgrades);
};

// Runs the drive test headless with a fully upgraded mid-range car and prints its figures; 0 when they
// are plausible, 1 otherwise.
int RunDriveTest();

}  // namespace game
