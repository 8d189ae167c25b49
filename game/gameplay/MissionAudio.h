#pragma once
// Plays one of the factory's mission sounds (a list of clip paths; one is picked at random) as an
// announcement: the music ducks under it. Also gives the back buttons the factory's back sound.

#include <string>
#include <vector>

namespace game {

struct MissionAudio {
    static void Play(const std::vector<std::string>& clipPaths);
    static void Play(const std::string& clipPath);
    // How many mission sounds were asked for since the process started (tests and the console read it).
    static int PlayedCount();
};

}  // namespace game
