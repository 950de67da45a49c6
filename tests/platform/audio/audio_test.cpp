/*
 * Checks the built-in sound effects, the mixer and the static Audio front end without opening a
 * sound device. Mixer tests post commands as the game would, then act as the device by calling
 * Mix, which takes those commands and fills a buffer of interleaved left and right samples. The
 * loop test also reads commands back through TakeCommand, the route for an output that does its
 * own mixing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio.h"

namespace bg {
namespace {

// Loudest sample regardless of sign; an empty buffer gives 0, so it counts as silence.
float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

TEST(SoundSynthTest, EveryEffectIsShortAudibleAndInRange) {
  auto clips = SoundSynth::EffectClips(44100);
  // Stops here if the list is short, since the loop below would pass without checking anything on
  // an empty one.
  ASSERT_GE(clips.size(), 8u);
  for (const AudioClip& c : clips) {
    EXPECT_GT(c.duration(), 0.02f) << c.name;
    EXPECT_LT(c.duration(), 1.5f) << c.name;
    float p = Peak(c.samples);
    EXPECT_GT(p, 0.05f) << c.name;
    EXPECT_LE(p, 1.0f) << c.name;
  }
  EXPECT_TRUE(Audio::HasClip("pop"));
  EXPECT_FALSE(Audio::HasClip("no-such-sound"));
}

TEST(AudioMixerTest, MixesManyEffectsAtOnceWithoutClipping) {
  AudioMixer mixer(44100);
  AudioClip tone;
  tone.samples.assign(4410, 0.9f);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(mixer.PostPlay(&tone, 1, 0));
  std::vector<float> out(2 * 512);
  mixer.Mix(out.data(), 512);
  EXPECT_EQ(mixer.activeVoices(), AudioMixer::kMaxVoices) << "extra sounds take the voice nearest its end";
  float p = Peak(out);
  EXPECT_GT(p, 0.9f) << "many voices are louder than one";
  // By the limiter curve checked in the music test below, x / (1 + 0.6|x|) * 1.1, output
  // approaches 1.1 / 0.6, about 1.83, however large the sum grows. The bound of 1.9 sits just
  // above that.
  EXPECT_LE(p, 1.9f) << "the limiter keeps the sum in range";
  // The 4410-sample tone needs nine blocks of 512 frames to finish, so twenty more leave ample
  // room.
  for (int i = 0; i < 20; ++i) mixer.Mix(out.data(), 512);
  EXPECT_EQ(mixer.activeVoices(), 0) << "voices end with their clips";
}

TEST(AudioMixerTest, AFullQueueDropsSoundsInsteadOfWaiting) {
  AudioMixer mixer(44100);
  AudioClip tone;
  tone.samples.assign(100, 0.5f);
  int accepted = 0;
  for (int i = 0; i < 1000; ++i) accepted += mixer.PostPlay(&tone, 1, 0) ? 1 : 0;
  EXPECT_LT(accepted, 1000);
  EXPECT_GT(accepted, 100);
  // Nothing calls Mix during the posting loop, so the queue can only fill; each refused post must
  // show up in the drop count.
  EXPECT_EQ(mixer.droppedCommands(), static_cast<uint64_t>(1000 - accepted));
  std::vector<float> out(2 * 64);
  mixer.Mix(out.data(), 64);  // the device drains the queue; posting works again
  EXPECT_TRUE(mixer.PostPlay(&tone, 1, 0));
}

TEST(AudioMixerTest, MuteSilencesEffectsAndMusicFades) {
  AudioMixer mixer(44100);
  AudioClip tone;
  tone.samples.assign(44100, 0.5f);
  mixer.PostMute(false, true);
  mixer.PostPlay(&tone, 1, 0);
  std::vector<float> out(2 * 1024);
  mixer.Mix(out.data(), 1024);
  EXPECT_EQ(Peak(out), 0.f);
  mixer.PostMute(false, false);
  mixer.PostMusic(true);
  std::vector<float> music(2 * 44100);
  mixer.Mix(music.data(), 44100);
  EXPECT_GT(Peak(music), 0.05f);
  // Pan: hard left is silent on the right.
  AudioMixer panned(44100);
  panned.PostPlay(&tone, 1, -1);
  panned.Mix(out.data(), 1024);
  // Samples alternate left and right, so 100 and 101 are the two ears of frame 50.
  EXPECT_GT(std::fabs(out[100]), 0.1f);
  EXPECT_LT(std::fabs(out[101]), 1e-4f);
}

// The music's loop is made the first time round and replayed after; the browser's output is
// handed the same loop, and takes what the game posted in order instead of mixing it.
TEST(AudioMixerTest, TheMusicLoopIsMadeOnceAndTheSameForEveryOutput) {
  AudioMixer mixer(8000);  // a low rate keeps the loop short
  const size_t loop = mixer.musicLoop().size();
  // 8000 * 16 * 60 / 104 is 73846.15, which rounds to 73846 samples, one for each frame.
  ASSERT_EQ(loop, static_cast<size_t>(std::llround(8000 * 16 * 60.0 / 104)));
  mixer.PostMusic(true);
  std::vector<float> warm(2 * 8000);
  mixer.Mix(warm.data(), 8000);  // past the fade-in
  std::vector<float> first(2 * loop), second(2 * loop);
  mixer.Mix(first.data(), static_cast<int>(loop));
  mixer.Mix(second.data(), static_cast<int>(loop));
  EXPECT_EQ(first, second) << "a loop later, the same samples";
  EXPECT_GT(Peak(first), 0.05f);

  AudioMixer made(8000);
  made.MakeMusicLoop(loop / 2);
  made.MakeMusicLoop(loop - loop / 2);
  const std::vector<float>& whole = made.musicLoop();
  // The mixed music is that loop through the soft limiter, in both ears (`first` starts 8000
  // samples into the music).
  for (size_t i : {size_t{0}, loop / 3, loop - 1}) {
    // Turns a loop index into its place in `first`, which begins at loop sample 8000. Index 0
    // lands at 73846 - 8000 = 65846. Adding `loop` before subtracting keeps the unsigned value
    // from wrapping below zero.
    const size_t j = (i + loop - 8000 % loop) % loop;
    const float x = whole[i];
    EXPECT_NEAR(first[2 * j], x / (1 + std::fabs(x) * 0.6f) * 1.1f, 1e-4f) << i;
    EXPECT_EQ(first[2 * j], first[2 * j + 1]) << i;
  }

  AudioMixer posted(8000);
  AudioClip tone;
  tone.samples.assign(10, 0.5f);
  posted.PostMute(true, false);
  posted.PostPlay(&tone, 0.8f, -0.5f);
  posted.PostStopAll();
  AudioMixer::Command c;
  ASSERT_TRUE(posted.TakeCommand(c));
  EXPECT_TRUE(c.kind == AudioMixer::Command::Kind::Mute && c.a && !c.b);
  ASSERT_TRUE(posted.TakeCommand(c));
  EXPECT_TRUE(c.kind == AudioMixer::Command::Kind::Play && c.clip == &tone && c.volume == 0.8f && c.pan == -0.5f);
  ASSERT_TRUE(posted.TakeCommand(c));
  EXPECT_TRUE(c.kind == AudioMixer::Command::Kind::StopAll);
  EXPECT_FALSE(posted.TakeCommand(c));
}

TEST(AudioTest, PlayingWithoutADeviceCountsAndNeverFails) {
  uint64_t before = Audio::effectsPlayed();
  Audio::PlayEffect("pop");
  Audio::PlayEffect("missing clip");
  // The counter is shared by the whole process, so only the difference is checked: the known clip
  // adds one, the missing clip none.
  EXPECT_EQ(Audio::effectsPlayed(), before + 1);
  Audio::SetMusicMuted(true);
  EXPECT_TRUE(Audio::musicMuted());
  Audio::SetMusicMuted(false);
}

}  // namespace
}  // namespace bg
