/*
 * Plays sources without sound hardware, on two clocks. The pitch test pulls samples straight out
 * of Mix and measures them, while the headless test moves simulated time with Engine::Advance and
 * reads the source's own state. Both reset the engine before and after, since nodes and time are
 * shared by the whole process. The clip test needs neither clock: it only loads and decodes data.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"

namespace {

// Frames of output until the source's voice falls silent, mixing in blocks like the device callback.
int FramesUntilSilent(engine::AudioSource& src, int limit) {
    std::vector<float> block(512 * 2);
    int frames = 0;
    // The voice is checked only between blocks, so the result is a multiple of 512 and can run up
    // to 511 frames late, about 0.012 s, which the caller's 0.02 s tolerance absorbs. The limit
    // ends the loop for a voice that never stops.
    while (src.IsPlaying() && frames < limit) {
        engine::AudioDevice::Mix(block.data(), 512, 44100);
        frames += 512;
    }
    return frames;
}

TEST(AudioSource, PitchChangesThePlaybackRate) {
    engine::Engine::Reset();
    auto node = engine::Node::Create("Car");
    auto* src = node->AddComponent<engine::AudioSource>();
    src->SetClip(engine::AudioClip::Tone(440, 1.0f, 22050));
    // Pitch 2 reads the one-second clip twice as fast, so it ends after 22050 output frames; in
    // whole blocks that counts as 22528, or 0.511 s.
    for (auto [pitch, seconds] : {std::pair{1.0f, 1.0}, std::pair{2.0f, 0.5}, std::pair{0.5f, 2.0}}) {
        src->SetPitch(pitch);
        src->Play();
        const int frames = FramesUntilSilent(*src, 44100 * 4);
        EXPECT_NEAR(frames / 44100.0, seconds, 0.02) << "pitch " << pitch;
    }
    // A higher pitch also raises the tone: count zero crossings of the mixed signal.
    auto crossings = [&](float pitch) {
        src->SetPitch(pitch);
        src->Play();
        std::vector<float> out(4410 * 2);
        engine::AudioDevice::Mix(out.data(), 4410, 44100);
        int n = 0;
        // Compares the left samples of neighbouring frames. A tone crosses zero twice per period,
        // so 44 periods give 88.
        for (std::size_t i = 2; i < out.size(); i += 2) n += (out[i - 2] < 0) != (out[i] < 0);
        return n;
    };
    EXPECT_NEAR(crossings(1.0f), 88, 3);   // 440 Hz for 0.1 s
    EXPECT_NEAR(crossings(1.5f), 132, 3);  // 660 Hz
    src->Stop();
    engine::Engine::Reset();
}

TEST(AudioSource, HeadlessSourcesEndLoopAndCountWhatPlays) {
    engine::Engine::Reset();
    auto node = engine::Node::Create("Speaker");
    auto* src = node->AddComponent<engine::AudioSource>();
    auto clip = engine::AudioClip::Tone(300, 0.5f);
    src->SetClip(clip);
    src->Play();
    engine::Engine::Advance(0.3);
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(src->Time(), 0.3f, 0.03f);
    engine::Engine::Advance(0.3);
    EXPECT_FALSE(src->IsPlaying());
    src->SetLoop(true);
    src->Play();
    // More than two lengths of the 0.5 s clip, so only looping can keep it playing.
    engine::Engine::Advance(1.2);
    EXPECT_TRUE(src->IsPlaying());
    src->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(src->ActiveOneShots(), 1u);
    // Two calls to Play and one one-shot; the loop's wraps are not counted.
    EXPECT_EQ(src->PlayCount(), 3u);
    EXPECT_EQ(src->LastPlayed(), clip);
    engine::Engine::Advance(0.6);
    EXPECT_EQ(src->ActiveOneShots(), 0u);
    // The listener volume scales sources that do not ignore it.
    engine::AudioListener::SetVolume(0.0f);
    EXPECT_FLOAT_EQ(src->EffectiveVolume(), 0.0f);
    src->SetIgnoreListenerVolume(true);
    EXPECT_FLOAT_EQ(src->EffectiveVolume(), 1.0f);
    engine::AudioListener::SetVolume(1.0f);
    engine::Engine::Reset();
}

TEST(AudioClip, DecodesTheShippedOggFilesAndRejectsGarbage) {
    for (const char* track : {"Musics/Menu_1", "Musics/Menu_2", "Musics/Game_1", "Musics/Game_2"}) {
        auto music = engine::AudioClip::Load(track);
        ASSERT_NE(music, nullptr) << track;
        EXPECT_GT(music->LengthSeconds(), 10.0f) << track;
        EXPECT_EQ(music->Channels(), 2) << track << ": music is stereo";
    }
    auto click = engine::AudioClip::Load("Sounds/Click_1.ogg");
    ASSERT_NE(click, nullptr);
    EXPECT_LT(click->LengthSeconds(), 0.5f);
    EXPECT_EQ(engine::AudioClip::Load("Sounds/Nothing_9"), nullptr);
    // Begins with the Ogg signature, so a check of the first four bytes alone would not reject it.
    std::vector<std::uint8_t> junk = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5};
    EXPECT_EQ(engine::AudioClip::Decode(junk, "junk"), nullptr);
    EXPECT_EQ(engine::AudioClip::Decode({}, "empty"), nullptr);
}

}  // namespace
