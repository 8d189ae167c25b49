/*
 * Drives music and sound playback against a small hand-made file index, stepping the engine so
 * that fades and track changes run on simulated time. Each test starts from erased settings and a
 * reset manager, asks for a music tag or a sound, advances the engine, and then reads the current
 * source, the number of sources on the manager's runner node, or the saved settings. The manager,
 * the settings and the listener volume are static state shared by the tests, so set-up and
 * tear-down both reset what a test may have changed.
 */
#include "framework/audio/AudioManager.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/scene/Node.h"
#include "framework/ResourceFiles.h"

namespace {

using Dorvek::AudioManager;

class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Settings::DeleteAll();
        AudioManager::ResetForTests();
        auto index = std::make_unique<Dorvek::ResourceFiles>();
        // The tag is the first four letters of the name: "Menu_1" gives "Menu" and "Game_1" gives
        // "Game".
        for (const char* name : {"Menu_1", "Game_1", "Menu_2"})
            index->files.push_back(
                {std::string("Musics/") + name, "Musics/", name, {std::string(name).substr(0, 4)}, {1}});
        // Carries the tag "Menu" as well, so a lookup by tag that ignored the folder would list
        // three tracks instead of two.
        index->files.push_back({"Sounds/Menu_5", "Sounds/", "Menu_5", {"Menu"}, {5}});  // another folder
        Dorvek::ResourceFiles::SetInstanceForTests(std::move(index));
        AudioManager::Create();
        engine::Engine::Step(1.0f / 60);
    }
    void TearDown() override {
        engine::Engine::Reset();
        AudioManager::ResetForTests();
        Dorvek::ResourceFiles::SetInstanceForTests(nullptr);
        engine::Settings::DeleteAll();
        // The volume test leaves the listener at 0, and that value is static: without this line it
        // would carry over into later tests.
        engine::AudioListener::SetVolume(1.0f);
    }
    static engine::AudioSource* Current() { return AudioManager::currentSource().source.Get(); }
    // Returns "" when there is no current source or it has no clip, so a comparison fails cleanly
    // instead of dereferencing null.
    static std::string CurrentClip() {
        return Current() && Current()->Clip() ? Current()->Clip()->Name() : "";
    }
    // Counts the sources on the runner's node except the shared one for sounds: 2 during a
    // cross-fade, 1 once it has settled.
    static int MusicSources() {
        int n = 0;
        for (auto* s : AudioManager::runner()->GetNode().GetComponents<engine::AudioSource>())
            if (s != AudioManager::soundSource()) ++n;
        return n;
    }
};

TEST_F(AudioManagerTest, TagsRotateAndChangesCrossFade) {
    EXPECT_EQ(AudioManager::TracksOf("Menu"), (std::vector<std::string>{"Musics/Menu_1", "Musics/Menu_2"}));
    AudioManager::PlayMusic("Menu", 0.6f);
    AudioManager::PlayMusic("Menu", 0.6f);  // the same tag again: nothing
    // Had the repeated call counted as a new request, the rotation would have moved on and Menu_2
    // would be current.
    EXPECT_EQ(engine::Settings::GetInt("AudioManager.MusicIndex.Menu"), 1);
    EXPECT_EQ(CurrentClip(), "Musics/Menu_1");
    EXPECT_TRUE(Current()->IgnoreListenerVolume());
    EXPECT_FALSE(Current()->Loop());
    engine::Engine::Advance(0.5, 0.01f);
    EXPECT_NEAR(Current()->Volume(), 0.5f, 0.03f);  // 1 s from 0 to full, capped at the target
    engine::Engine::Advance(0.6, 0.01f);
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.6f);

    engine::AudioSource* menu = Current();
    AudioManager::PlayMusic("Game", 0.15f);
    EXPECT_EQ(CurrentClip(), "Musics/Game_1");
    engine::Engine::Advance(0.5, 0.01f);
    EXPECT_EQ(MusicSources(), 2);  // both play during the cross-fade
    // Fading out runs at the same speed as fading in: 0.6 less 0.5 s at 1 per second leaves 0.1.
    // The pointer may still be read here because the count above shows that both sources exist;
    // after the next advance it must not be used.
    EXPECT_NEAR(menu->Volume(), 0.1f, 0.03f);
    engine::Engine::Advance(0.7, 0.01f);
    EXPECT_EQ(MusicSources(), 1);  // the faded track's source was removed
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.15f);

    AudioManager::PlayMusic("Menu", 0.6f);
    EXPECT_EQ(CurrentClip(), "Musics/Menu_2");  // the next in the rotation
    AudioManager::PlayMusic("Nothing", 1.0f);   // no files: the current track keeps playing
    EXPECT_EQ(CurrentClip(), "Musics/Menu_2");
    // The requested tag is stored even when it has no files, so the tag and the playing track can
    // disagree.
    EXPECT_EQ(AudioManager::currentTag(), "Nothing");
}

TEST_F(AudioManagerTest, VolumesPersistAndMusicIgnoresTheSoundVolume) {
    AudioManager::SetMusicVolume(0.0f);
    AudioManager::PlayMusic("Menu", 0.6f);
    engine::Engine::Advance(1.2, 0.01f);
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(Current()->IsPlaying());  // plays silently
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.0f);
    AudioManager::SetMusicVolume(1.0f);
    // The level is the track's own volume times the music volume, 0.6 x 1.0, and no frame runs
    // between the call and the check.
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.6f);  // at once
    // The default of -1 is no possible volume, so a missing key fails the check.
    EXPECT_FLOAT_EQ(engine::Settings::GetFloat("AudioManager.MusicVolume", -1), 1.0f);

    AudioManager::SetSoundVolume(0.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::Volume(), 0.0f);
    EXPECT_FLOAT_EQ(AudioManager::soundSource()->EffectiveVolume(), 0.0f);
    // Music ignores the listener, so its effective volume stays at 0.6 while the sound source
    // drops to 0.
    EXPECT_FLOAT_EQ(Current()->EffectiveVolume(), 0.6f);
    EXPECT_FLOAT_EQ(engine::Settings::GetFloat("AudioManager.SoundVolume", -1), 0.0f);
}

TEST_F(AudioManagerTest, EffectsPlayOnTheSharedSourceAndTheKeepAliveStartsTheNextTrack) {
    auto click = engine::AudioClip::Tone(1000, 0.05f);
    AudioManager::PlaySound(click, 1.5f);
    AudioManager::PlaySound(std::shared_ptr<engine::AudioClip>(), 1.0f);
    AudioManager::PlaySound(std::vector<std::shared_ptr<engine::AudioClip>>{}, 1.0f);
    // The null clip and the empty list add no play, so only the click is counted.
    EXPECT_EQ(AudioManager::soundSource()->PlayCount(), 1u);
    EXPECT_FLOAT_EQ(AudioManager::soundSource()->Pitch(), 1.5f);
    AudioManager::PlaySound({click, click}, 1.0f);
    // A list plays one of its clips, so the count rises by one and not by two. Both entries are
    // the same clip, which makes the choice irrelevant.
    EXPECT_EQ(AudioManager::soundSource()->PlayCount(), 2u);

    AudioManager::PlayMusic("Menu", 0.6f);
    engine::AudioSource* first = Current();
    first->SetTime(first->Clip()->LengthSeconds() - 0.1f);  // near the end: tracks do not loop
    engine::Engine::Advance(5.5, 0.05f);
    EXPECT_NE(Current(), first);
    EXPECT_EQ(CurrentClip(), "Musics/Menu_2");
    // The ended track's source is gone: tracks that end one after another leave one source behind.
    for (int i = 0; i < 3; ++i) {
        Current()->SetTime(Current()->Clip()->LengthSeconds() - 0.1f);
        engine::Engine::Advance(5.5, 0.05f);
    }
    EXPECT_EQ(MusicSources(), 1);
}

TEST_F(AudioManagerTest, AFadeInInterruptedByATagChangeOrMusicOffEndsWhereItShould) {
    // A new tag halfway through a fade-in: the old track fades out and goes, however far it had come.
    AudioManager::PlayMusic("Menu", 0.6f);
    // At 1 per second the volume is now about 0.3, half of the 0.6 target.
    engine::Engine::Advance(0.3, 0.01f);
    engine::AudioSource* menu = Current();
    AudioManager::PlayMusic("Game", 0.15f);
    engine::Engine::Advance(1.5, 0.01f);
    EXPECT_EQ(MusicSources(), 1);
    EXPECT_EQ(CurrentClip(), "Musics/Game_1");
    EXPECT_NE(Current(), menu);
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.15f);

    // Music switched off halfway through a fade-in stays off; switched on, it returns at once.
    AudioManager::PlayMusic("Menu", 0.6f);
    engine::Engine::Advance(0.3, 0.01f);
    AudioManager::SetMusicVolume(0.0f);
    engine::Engine::Advance(1.5, 0.01f);
    // A fade-in still running after the switch-off would have lifted the volume above 0 in these
    // 1.5 s.
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.0f);
    AudioManager::SetMusicVolume(0.5f);
    // 0.6 x 0.5 = 0.3 straight away; the check after another half second shows that no leftover
    // fade moves it.
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.3f);
    engine::Engine::Advance(0.5, 0.01f);
    EXPECT_FLOAT_EQ(Current()->Volume(), 0.3f);
}

TEST_F(AudioManagerTest, TheNextTrackStartsBeforeTheLastOneEnds) {
    AudioManager::PlayMusic("Menu", 0.6f);
    engine::Engine::Advance(1.2, 0.01f);
    engine::AudioSource* first = Current();
    const float length = first->Clip()->LengthSeconds();
    first->SetTime(length - 2.0f);
    // Every frame until the first track ends, some music sounds at no less than the first's level.
    float quietest = 1.0f;
    // 300 steps of 0.01 s cover the first track's last two seconds and one second more.
    for (int i = 0; i < 300; ++i) {
        engine::Engine::Step(0.01f);
        float loudest = 0.0f;
        for (auto* s : AudioManager::runner()->GetNode().GetComponents<engine::AudioSource>())
            if (s != AudioManager::soundSource() && s->IsPlaying()) loudest = std::max(loudest, s->Volume());
        // Takes the loudest source of each frame and keeps the lowest of those values, so a single
        // silent frame would pull the result to 0.
        quietest = std::min(quietest, loudest);
    }
    EXPECT_NE(Current(), first);
    EXPECT_EQ(CurrentClip(), "Musics/Menu_2");
    // A track falling from 0.6 and one rising from 0, both at 1 per second, meet after 0.3 s at
    // 0.3, which is the lowest point of the cross-fade.
    EXPECT_GE(quietest, 0.3f);  // a cross-fade, never a gap
    EXPECT_EQ(MusicSources(), 1);
}

}  // namespace
