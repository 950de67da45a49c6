#pragma once
// Music and sound effects. Effect clips are synthesised at start-up; the music is a looping
// tune synthesised as it plays. The frame thread only posts commands into a lock-free queue;
// the device's own thread mixes, so playing a sound never waits on anything.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bg {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1
  float duration() const { return static_cast<float>(samples.size()) / static_cast<float>(sampleRate); }
};

// Mixes voices and the music into interleaved stereo floats. Post* calls come from the frame
// thread, Mix from the audio thread; they meet only through a single-producer queue.
class AudioMixer {
 public:
  static constexpr int kMaxVoices = 32;
  explicit AudioMixer(int sampleRate = 44100);

  // The clip must outlive its playing (the library keeps clips for the whole run).
  bool PostPlay(const AudioClip* clip, float volume, float pan);
  void PostMusic(bool playing);
  void PostMute(bool music, bool effects);
  void PostStopAll();

  void Mix(float* stereo, int frames);
  int activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
  int sampleRate() const { return sampleRate_; }
  uint64_t droppedCommands() const { return dropped_.load(std::memory_order_relaxed); }

  // What was posted, for an output that plays the sounds itself (the browser's audio nodes)
  // instead of calling Mix: Music's `a` is playing; Mute's `a` and `b` are music and effects.
  struct Command {
    enum class Kind : uint8_t { Play, Music, Mute, StopAll } kind = Kind::Play;
    const AudioClip* clip = nullptr;
    float volume = 1, pan = 0;
    bool a = false, b = false;
  };
  // The oldest command not yet taken; false when none waits. (Mix takes them itself.)
  bool TakeCommand(Command& out);
  // The music's loop (mono), made `count` more samples at a time into the same store Mix fills
  // the first time round; true once it is whole, and `musicLoop()` is then the loop.
  bool MakeMusicLoop(size_t count);
  const std::vector<float>& musicLoop() const { return musicLoop_; }

 private:
  struct Voice {
    const AudioClip* clip = nullptr;
    size_t position = 0;
    float left = 1, right = 1;
  };
  bool Post(const Command& c);
  void Drain();
  float MusicSample();
  float MakeMusicSample(double t);  // t: seconds into the loop
  static float Clamp(float v);

  int sampleRate_;
  static constexpr size_t kQueue = 256;
  std::array<Command, kQueue> queue_{};
  std::atomic<size_t> head_{0}, tail_{0};
  std::atomic<int> activeVoices_{0};
  std::atomic<uint64_t> dropped_{0};
  // Audio thread only (or the frame thread's, for an output that does not call Mix):
  std::array<Voice, kMaxVoices> voices_{};
  bool musicOn_ = false, musicMuted_ = false, effectsMuted_ = false;
  float musicGain_ = 0;  // fades in and out instead of clicking
  uint64_t musicSample_ = 0;
  std::vector<float> musicLoop_;  // the loop's samples, made the first time round
  size_t musicMade_ = 0;          // how many of them are made
  uint32_t noise_ = 0x1234567u;
};

// Clip synthesis, kept apart so tests can check the clips.
class SoundSynth {
 public:
  // The effect clips by name: "pop", "shoot", "bounce", "click", "coin", "star", "win", "lose",
  // "swap", "whoosh".
  static std::vector<AudioClip> EffectClips(int sampleRate = 44100);
};

// What the game calls. Works without a device (headless): sounds are then counted, not heard.
class Audio {
 public:
  static void PlayEffect(std::string_view name, float volume = 1, float pan = 0);
  static void PlayMusic();
  static void StopMusic();
  static bool musicPlaying();
  static void SetMusicMuted(bool muted);
  static void SetEffectsMuted(bool muted);
  static bool musicMuted();
  static bool effectsMuted();
  static bool HasClip(std::string_view name);
  // Effects asked for since start-up (a missing clip name is logged once and not counted).
  static uint64_t effectsPlayed();

  // The backend's device pulls from this mixer once attached.
  static AudioMixer& Mixer();
  static void SetDeviceAttached(bool attached);
};

}  // namespace bg
