#pragma once
// The settings' music and sound switches with a level each: a switch that is on sets the audio
// manager's music or sound volume to its level, off to 0. The levels step through 20 % .. 100 % and
// are kept under "AudioManager.MusicLevel" and "AudioManager.SoundLevel", so switching off and on
// again returns to the chosen level.

namespace Dorvek {

class VolumeLevels {
  public:
    enum class Kind { Music, Sound };
    static constexpr float Step = 0.2f;

    static bool On(Kind kind);
    static void SetOn(Kind kind, bool on);
    static float Level(Kind kind);
    // The next level (after 100 % comes 20 %), stored and applied at once when the switch is on.
    static float NextLevel(Kind kind);
    // "80%".
    static const char* LevelText(float level);
};

}  // namespace Dorvek
