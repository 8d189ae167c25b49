#pragma once
// Plays one of the factory's mission sounds (a list of clip paths; one is picked at random).

#include <string>
#include <vector>

namespace game {

struct MissionAudio {
    static void Play(const std::vector<std::string>& clipPaths);
    // How many mission sounds were asked for since the process started (tests and the console read it).
    static int PlayedCount();
};

}  // namespace game
