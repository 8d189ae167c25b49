#pragma once
// The engine's mixer, shared by every AudioSource and the device callback. Sources own their voices;
// the mixer holds a list of the voices that play and, once per output buffer, turns each into a pair
// of gains: volume and listener volume, then, for a positional voice, distance attenuation and a pan
// from its direction to the listener. Only the `budget` most audible voices are mixed (the farthest
// positional ones drop first; the others keep their place in the clip, silent, and come back when a
// nearer one ends). Music voices duck while an announcement plays; a peak limiter keeps the sum below
// full scale. Gains glide over one buffer, so moving sources and volume fades never click.
// Nothing here allocates while mixing: the scratch list is sized on the main thread when a voice is
// added.

#include <glm/glm.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

struct Voice {
    std::shared_ptr<AudioClip> clip;
    double position = 0.0;  // frames of the clip
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playing = false;
    bool paused = false;
    bool ignoreListener = false;
    bool mute = false;
    // Positional: attenuated and panned from `at` (world position) as heard at the listener.
    bool spatial = false;
    glm::vec3 at{0.0f};
    float minDistance = 6.0f;    // full volume up to here
    float maxDistance = 160.0f;  // silent from here
    bool music = false;          // ducked while an announcement plays
    bool announcement = false;   // ducks the music while it plays
    // The gains applied at the end of the last buffer (the next buffer glides from them).
    float gainL = 0.0f, gainR = 0.0f;
    bool fresh = true;  // not mixed yet: starts at its gains instead of gliding from silence
};

struct Listener {
    bool present = false;
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
};

// What the last mixed buffer did (tests and the benchmark read it).
struct MixStats {
    int playing = 0;  // voices that play
    int mixed = 0;    // of those, mixed into the output
    float duck = 1.0f;
    float limiter = 1.0f;
};

class Mixer {
  public:
    static Mixer& Get();

    std::mutex mutex;
    std::vector<std::shared_ptr<Voice>> voices;
    Listener listener;
    float listenerVolume = 1.0f;
    int budget = 24;
    // The music's gain while an announcement plays (about -8 dB).
    float duckLevel = 0.4f;

    // Under the lock: adds a voice once and grows the scratch list with it.
    void AddLocked(const std::shared_ptr<Voice>& voice);
    // Mixes `frames` stereo frames into `out` (overwrites it). Takes the lock.
    void Mix(float* out, int frames, int rate);
    MixStats LastStats();

    // Gains for a voice before gliding: volume, listener, distance and pan (both 0 when inaudible).
    glm::vec2 TargetGains(const Voice& v) const;

  private:
    struct Candidate {
        Voice* voice;
        float rank;
    };
    std::vector<Candidate> scratch_;
    float duck_ = 1.0f;
    float limiter_ = 1.0f;
    MixStats stats_;
};

// Distance attenuation: 1 within `minDistance`, then minDistance / d (so 6 dB less per doubling), eased
// to 0 over the last quarter before `maxDistance`.
float DistanceGain(float distance, float minDistance, float maxDistance);
// Left and right gains of a constant-power pan, -1 (left) .. 1 (right); the centre is 1 on both sides.
glm::vec2 PanGains(float pan);

}  // namespace engine::audio
