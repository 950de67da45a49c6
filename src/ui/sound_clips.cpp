/*
 * Makes the game's sound effects from sine tones and filtered noise, with no sound files. Find
 * looks a name up among the clips already made; on a miss it runs that name's recipe, which mixes
 * voices into a Clip, and Finish levels and fades the result before it is kept. Later calls return
 * the same clip. The finished clips sit in one map behind a mutex, so Find may be called from
 * several threads.
 */
#include "ui/sound_clips.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bg {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.28318530718f;

// A small additive synthesiser: each clip is a sum of voices written into one buffer.
class Clip {
 public:
  explicit Clip(float seconds) : samples_(static_cast<size_t>(seconds * kRate), 0.f) {}

  // A tone sliding from f0 to f1, with an attack and an exponential decay.
  void Tone(float start, float length, float f0, float f1, float gain, float decay = 8, float attack = 0.005f,
            float harmonics = 0) {
    float phase = 0;
    const size_t s0 = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < n && s0 + i < samples_.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      const float f = f0 + (f1 - f0) * (t / length);
      // The phase is summed sample by sample because the pitch moves: taking the sine of f times t
      // would bend the slide to wrong pitches. At 441 Hz each sample adds a hundredth of a turn.
      phase += kTau * f / kRate;
      // The attack climbs from zero so the tone starts without a click, then the decay takes over:
      // with decay 8 the level after 0.125 s is about 0.37.
      float env = std::min(1.f, t / attack) * std::exp(-decay * t);
      // The second and third harmonics get a half and a quarter of the setting: 0.4 gives them 0.2
      // and 0.1 beside the base tone's 1.
      float v = std::sin(phase) + harmonics * 0.5f * std::sin(2 * phase) + harmonics * 0.25f * std::sin(3 * phase);
      samples_[s0 + i] += gain * env * v;
    }
  }
  // Filtered noise (one-pole low pass at `cutoff` Hz) with a decay.
  void Noise(float start, float length, float cutoff, float gain, float decay = 10, float cutoffEnd = -1) {
    const size_t s0 = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    float y = 0;
    for (size_t i = 0; i < n && s0 + i < samples_.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      // A cutoffEnd of zero or less, as in the default, keeps the cutoff fixed. Otherwise it moves
      // in a straight line: from 900 to 200 it is at 550 halfway.
      const float c = cutoffEnd > 0 ? cutoff + (cutoffEnd - cutoff) * (t / length) : cutoff;
      // The share of the gap to the new sample that is closed at each step: about 0.51 at 5000 Hz
      // but only 0.095 at 700 Hz, which sounds duller.
      const float a = 1 - std::exp(-kTau * c / kRate);
      seed_ = seed_ * 1664525u + 1013904223u;
      // The top 24 bits give 0 to 16777215; dividing by 2 to the 23rd and taking 1 away maps them
      // to -1 up to just under 1.
      const float white = static_cast<float>(seed_ >> 8) / 8388608.f - 1.f;
      y += a * (white - y);
      samples_[s0 + i] += gain * std::exp(-decay * t) * std::min(1.f, t / 0.002f) * y;
    }
  }
  AudioClip Finish(std::string name) {
    // Normalise to a comfortable level and fade the last 10 ms.
    float peak = 1e-6f;
    for (float s : samples_) peak = std::max(peak, std::fabs(s));
    // Voices may add up past 1 while a clip is built, since the loudest sample is brought to 0.8
    // here. Gains in a recipe therefore only matter relative to each other. The tiny starting peak
    // keeps a silent clip from dividing by zero.
    const float k = 0.8f / peak;
    // This is 441 samples, or the whole clip if that is shorter. The first faded sample keeps its
    // full level and the last is left with 1/441 of it, so the end makes no click.
    const size_t fade = std::min<size_t>(samples_.size(), kRate / 100);
    for (size_t i = 0; i < samples_.size(); ++i) {
      float g = k;
      if (i + fade >= samples_.size()) g *= static_cast<float>(samples_.size() - i) / static_cast<float>(fade);
      samples_[i] *= g;
    }
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kRate;
    clip.samples = std::move(samples_);
    return clip;
  }

 private:
  std::vector<float> samples_;
  // The fixed start value makes the noise the same on every run. A second Noise call in one clip
  // goes on from where the first stopped.
  uint32_t seed_ = 0x9e3779b9u;
};

// Equal temperament around A4 at 440 Hz: 12 semitones up gives 880 Hz, 3 up gives about 523.3 Hz.
float Note(int semitonesFromA4) { return 440.f * std::pow(2.f, static_cast<float>(semitonesFromA4) / 12.f); }

// Each clip's recipe; a clip is synthesised the first time it is played, not at start-up.
const std::map<std::string, Clip (*)(), std::less<>>& Recipes() {
  static const std::map<std::string, Clip (*)(), std::less<>> recipes = {
      {"Bubble", [] {
        Clip c(0.16f);  // a soft landing "blup"
        c.Tone(0, 0.16f, 520, 260, 1, 18, 0.004f, 0.4f);
        return c;
      }},
      {"Explode", [] {
        Clip c(0.18f);  // a bright pop
        c.Tone(0, 0.12f, 900, 1500, 0.8f, 30);
        c.Noise(0, 0.06f, 5000, 0.5f, 60);
        return c;
      }},
      {"Bomb", [] {
        Clip c(0.7f);  // a round boom
        c.Tone(0, 0.7f, 110, 45, 1, 5, 0.004f, 0.6f);
        c.Noise(0, 0.5f, 900, 0.9f, 7, 200);
        return c;
      }},
      {"BombHorizontal", [] {
        Clip c(0.6f);  // a swoosh across the row, then a boom
        c.Noise(0, 0.3f, 600, 0.5f, 3, 5000);
        c.Tone(0.22f, 0.38f, 120, 50, 1, 6, 0.004f, 0.5f);
        c.Noise(0.22f, 0.3f, 800, 0.6f, 9, 200);
        return c;
      }},
      {"ColorBomb", [] {
        Clip c(0.9f);  // sparkles rising into a boom
        for (int i = 0; i < 6; ++i) c.Tone(0.05f * static_cast<float>(i), 0.3f, Note(12 + 3 * i), Note(12 + 3 * i), 0.3f, 10);
        c.Tone(0.3f, 0.6f, 100, 45, 1, 5, 0.004f, 0.5f);
        c.Noise(0.3f, 0.5f, 1200, 0.6f, 7, 200);
        return c;
      }},
      {"Sticky", [] {
        Clip c(0.25f);  // a wobbly squelch
        for (int i = 0; i < 4; ++i) c.Tone(0.05f * static_cast<float>(i), 0.08f, 260 - 30.f * static_cast<float>(i), 180, 0.6f, 20);
        return c;
      }},
      {"Stone", [] {
        Clip c(0.2f);  // a dry crack
        c.Noise(0, 0.2f, 2500, 1, 25);
        c.Tone(0, 0.08f, 220, 120, 0.6f, 40);
        return c;
      }},
      {"Void", [] {
        Clip c(0.5f);  // a shimmer that rises
        // Each voice climbs seven semitones. The third runs from 0.08 to 0.53 s, so the end of the
        // buffer trims its last 0.03 s.
        for (int i = 0; i < 3; ++i) c.Tone(0.04f * static_cast<float>(i), 0.45f, Note(3 + 4 * i), Note(10 + 4 * i), 0.4f, 5);
        return c;
      }},
      {"Ice", [] {
        Clip c(0.35f);  // crystal breaking
        c.Noise(0, 0.25f, 7000, 0.6f, 18);
        c.Tone(0, 0.3f, 2400, 2300, 0.35f, 12);
        c.Tone(0.03f, 0.3f, 3100, 3000, 0.3f, 14);
        return c;
      }},
      {"Cloud", [] {
        Clip c(0.35f);  // a soft puff
        c.Noise(0, 0.35f, 700, 1, 9, 300);
        return c;
      }},
      {"Leaf", [] {
        Clip c(0.4f);  // a rustle and a little chime
        c.Noise(0, 0.2f, 3000, 0.4f, 15);
        c.Tone(0.05f, 0.35f, Note(19), Note(19), 0.4f, 9);
        return c;
      }},
      {"Shoot", [] {
        Clip c(0.22f);  // the shot's whoosh
        c.Noise(0, 0.22f, 800, 0.8f, 8, 4000);
        c.Tone(0, 0.1f, 300, 600, 0.3f, 25);
        return c;
      }},
      {"Energy", [] {
        Clip c(0.45f);  // powering up
        c.Tone(0, 0.45f, 300, 1200, 0.7f, 3, 0.01f, 0.3f);
        c.Tone(0.1f, 0.35f, 600, 2400, 0.3f, 5);
        return c;
      }},
      {"ReadyGo", [] {
        Clip c(0.9f);  // "ready" ... "go!"
        c.Tone(0, 0.25f, Note(3), Note(3), 0.7f, 6, 0.01f, 0.5f);
        c.Tone(0.35f, 0.5f, Note(10), Note(10), 0.8f, 4, 0.01f, 0.5f);
        c.Tone(0.35f, 0.5f, Note(15), Note(15), 0.4f, 4, 0.01f);
        return c;
      }},
      {"LevelComplete", [] {
        Clip c(1.2f);  // a little fanfare
        const int notes[] = {3, 7, 10, 15};
        for (int i = 0; i < 4; ++i) {
          c.Tone(0.12f * static_cast<float>(i), 0.6f, Note(notes[i]), Note(notes[i]), 0.6f, 4, 0.01f, 0.5f);
        }
        c.Tone(0.5f, 0.7f, Note(15), Note(15), 0.5f, 3, 0.01f, 0.3f);
        c.Tone(0.5f, 0.7f, Note(19), Note(19), 0.4f, 3, 0.01f);
        return c;
      }},
      {"StarProgressBar", [] {
        Clip c(0.6f);  // a bell
        c.Tone(0, 0.6f, 1320, 1320, 0.7f, 6);
        c.Tone(0, 0.6f, 1980, 1980, 0.3f, 9);
        return c;
      }},
      {"ReachedGoal", [] {
        Clip c(0.45f);  // two bright notes
        c.Tone(0, 0.2f, Note(15), Note(15), 0.6f, 8, 0.005f, 0.3f);
        c.Tone(0.1f, 0.35f, Note(22), Note(22), 0.6f, 7, 0.005f, 0.3f);
        return c;
      }},
      {"CoinsPopButton", [] {
        Clip c(0.35f);  // a coin's clink
        c.Tone(0, 0.3f, 2000, 2000, 0.5f, 12);
        c.Tone(0.06f, 0.3f, 2700, 2700, 0.5f, 12);
        return c;
      }},
      {"WinJingle", [] {
        Clip c(1.6f);  // the win tune
        const int notes[] = {-2, 3, 7, 10, 7, 10, 15};
        const float at[] = {0, 0.15f, 0.3f, 0.45f, 0.7f, 0.85f, 1.0f};
        // The start time at[i] belongs to notes[i], so both arrays must keep as many entries as
        // the loop counts. The last note starts at 1.0 s and ends at 1.5 s, inside the 1.6 s
        // buffer.
        for (int i = 0; i < 7; ++i) c.Tone(at[i], 0.5f, Note(notes[i]), Note(notes[i]), 0.6f, 5, 0.01f, 0.4f);
        return c;
      }},
      {"LoseJingle", [] {
        Clip c(1.3f);  // the tune of a lost level, falling
        const int notes[] = {7, 5, 3, 2};
        for (int i = 0; i < 4; ++i) {
          c.Tone(0.25f * static_cast<float>(i), 0.5f, Note(notes[i]), Note(notes[i]) * 0.98f, 0.6f, 4, 0.01f, 0.4f);
        }
        return c;
      }},
  };
  return recipes;
}

}  // namespace

const AudioClip* SoundClips::Find(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, AudioClip, std::less<>> made;  // never erased: pointers stay good
  // The lock is held while a recipe runs too, so two callers cannot build the same clip twice; the
  // second waits for the first.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = made.find(name); it != made.end()) return &it->second;
  auto recipe = Recipes().find(name);
  if (recipe == Recipes().end()) return nullptr;
  return &made.emplace(recipe->first, recipe->second().Finish(recipe->first)).first->second;
}

}  // namespace bg
