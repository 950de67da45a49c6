/*
 * Checks the sound switches, the effect clips and the music mute without listening to any audio.
 * The fixture installs an in-memory preference store, and MakeSystem adds a sound system whose
 * Played signal fills `played`. Tests then drive the static SoundPlayer calls and compare that
 * list, the stored switches or the muted state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "ui/sound_clips.h"
#include "ui/sound_player.h"

namespace bg::test {
namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::SetStore(&prefs); }
  // Runs before the fixture's members are destroyed, so `app` and `prefs` are still alive here.
  void TearDown() override {
    SoundPlayer::Initialize(app.world());  // forget this test's system
    Preferences::SetStore(nullptr);
  }
  // Call it after storing any preference the system should find. The name arrives as a view, so
  // the callback copies it into a string.
  SoundSystem& MakeSystem() {
    GameObject& o = app.world().CreateObject("SoundSystem");
    auto& s = o.AddComponent<SoundSystem>();
    playedConnection = s.Played.Connect([this](std::string_view n) { played.emplace_back(n); });
    SoundPlayer::Initialize(app.world());
    return s;
  }
  MemoryPreferences prefs;
  HeadlessApp app;
  std::vector<std::string> played;
  Connection playedConnection;
};

TEST_F(SoundTest, FreshInstallTurnsBothSwitchesOn) {
  MakeSystem();
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::SoundEnabled, -1), 1);
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::MusicEnabled, -1), 1);
}

TEST_F(SoundTest, EveryEffectNameHasASynthesisedClip) {
  for (const std::string& name : SoundSystem::SoundNames()) {
    const AudioClip* clip = SoundClips::Find(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->duration(), 0.05f) << name;
    // The peak is the largest absolute sample: 0.2 and -0.7 give 0.7, which passes both limits.
    float peak = 0;
    for (float v : clip->samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f) << name << " is silent";
    EXPECT_LE(peak, 1.0f) << name << " clips";
  }
}

// "Bomb" is requested while the switch is off and "NoSuchSound" while it is on, so each is missing
// for its own reason; "ReadyGo" proves that playing resumed.
TEST_F(SoundTest, EffectsFollowTheSwitchAndUnknownNamesAreRefused) {
  MakeSystem();
  SoundPlayer::PlaySoundFx("Explode");
  SoundPlayer::PlaySoundFx("Explode");  // two in one frame: both are started
  SoundPlayer::SetSoundEnabled(false);
  SoundPlayer::PlaySoundFx("Bomb");
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::SoundEnabled, -1), 0);
  SoundPlayer::SetSoundEnabled(true);
  SoundPlayer::PlaySoundFx("NoSuchSound");
  SoundPlayer::PlaySoundFx("ReadyGo");
  EXPECT_EQ(played, (std::vector<std::string>{"Explode", "Explode", "ReadyGo"}));
}

TEST_F(SoundTest, MusicSwitchMutesTheSceneMusicAtOnce) {
  // Stored before the music object exists, as the first check concerns its starting state.
  Preferences::SetInt(PreferenceKeys::MusicEnabled, 0);
  GameObject& m = app.world().CreateObject("BackgroundMusic");
  auto& music = m.AddComponent<BackgroundMusic>();
  EXPECT_TRUE(music.muted()) << "a stored 'off' mutes the music from the start";
  MakeSystem();
  SoundPlayer::SetMusicEnabled(true);
  EXPECT_FALSE(music.muted());
  SoundPlayer::SetMusicEnabled(false);
  EXPECT_TRUE(music.muted());
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::MusicEnabled, -1), 0);
}

}  // namespace
}  // namespace bg::test
