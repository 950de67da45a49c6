/*
 * Synthesises the effect clips as mono samples. A Builder starts with a silent buffer of fixed
 * length, and its Tone and Hiss calls add layers into it, so they may overlap. EffectClips then
 * moves the finished clip out and uses a new Builder for the next. The noise seed restarts with
 * each Builder, so the clips come out the same on every run.
 */
#include <cmath>
#include <cstdint>

#include "platform/audio/audio.h"

namespace bg {

namespace {

constexpr float kTau = 6.28318530718f;

struct Builder {
  int rate;
  AudioClip clip;
  uint32_t seed = 0x9e3779b9u;
  Builder(std::string name, int sampleRate, float seconds) : rate(sampleRate) {
    clip.name = std::move(name);
    clip.sampleRate = sampleRate;
    clip.samples.assign(static_cast<size_t>(seconds * static_cast<float>(sampleRate)), 0.f);
  }
  float Noise() {
    // The unsigned product wraps by design. The top 24 bits divided by 2^24 give 0 up to just
    // under 1, which is then stretched to -1 up to just under 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) * 2 - 1;
  }
  // A tone whose pitch glides from f0 to f1, with an attack and an exponential decay.
  void Tone(float at, float length, float f0, float f1, float gain, float decay, float harmonics = 0) {
    size_t start = static_cast<size_t>(at * static_cast<float>(rate));
    size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    double phase = 0;
    // The second test cuts a tone at the clip's end: the last note of "lose" would run to 0.54 +
    // 0.5 = 1.04 s in a clip of 1 s.
    for (size_t i = 0; i < n && start + i < clip.samples.size(); ++i) {
      float t = static_cast<float>(i) / static_cast<float>(rate);
      float k = t / length;
      // The glide is even in pitch rather than in hertz: from 900 to 260 the midpoint is sqrt(900
      // * 260), about 484. Both ends must be above zero.
      float f = f0 * std::pow(f1 / f0, k);
      // Phase is summed step by step because the frequency changes; computing it from f * t would
      // bend the pitch wrongly.
      phase += static_cast<double>(kTau * f / static_cast<float>(rate));
      // The attack reaches full level after 1/600 s and the last factor falls to zero at k = 1, so
      // neither end of the tone clicks.
      float env = std::min(1.f, t * 600) * std::exp(-t * decay) * (1 - k * k);
      float v = static_cast<float>(std::sin(phase));
      if (harmonics > 0) v += harmonics * static_cast<float>(std::sin(phase * 2)) + harmonics * 0.5f * static_cast<float>(std::sin(phase * 3));
      clip.samples[start + i] += v * env * gain;
    }
  }
  // Noise through a one-pole low-pass whose cutoff glides: whooshes and clicks.
  void Hiss(float at, float length, float c0, float c1, float gain, float decay) {
    size_t start = static_cast<size_t>(at * static_cast<float>(rate));
    size_t n = static_cast<size_t>(length * static_cast<float>(rate));
    float y = 0;
    for (size_t i = 0; i < n && start + i < clip.samples.size(); ++i) {
      float t = static_cast<float>(i) / static_cast<float>(rate);
      float k = t / length;
      float c = c0 + (c1 - c0) * k;
      // c is the share of the gap to the new noise value closed per sample, not a cutoff in hertz:
      // near 0 sounds dull, 1 passes the noise unchanged. It must stay within 0 to 1.
      y += (Noise() - y) * c;
      float env = std::min(1.f, t * 300) * std::exp(-t * decay) * (1 - k);
      clip.samples[start + i] += y * env * gain;
    }
  }
};

}  // namespace

std::vector<AudioClip> SoundSynth::EffectClips(int rate) {
  std::vector<AudioClip> clips;
  {
    Builder b("pop", rate, 0.18f);
    b.Tone(0, 0.16f, 900, 260, 0.7f, 18);
    b.Hiss(0, 0.03f, 0.9f, 0.5f, 0.3f, 60);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("shoot", rate, 0.3f);
    b.Hiss(0, 0.28f, 0.05f, 0.5f, 0.6f, 6);
    b.Tone(0, 0.2f, 300, 700, 0.25f, 10);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("bounce", rate, 0.15f);
    b.Tone(0, 0.14f, 220, 140, 0.6f, 25, 0.2f);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("click", rate, 0.06f);
    b.Tone(0, 0.05f, 1800, 1200, 0.35f, 80);
    b.Hiss(0, 0.01f, 0.9f, 0.9f, 0.2f, 200);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("coin", rate, 0.45f);
    b.Tone(0, 0.12f, 1319, 1319, 0.35f, 10, 0.3f);
    b.Tone(0.08f, 0.35f, 1976, 1976, 0.35f, 8, 0.3f);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("star", rate, 0.6f);
    for (int i = 0; i < 4; ++i) {
      // Each note is 1.122 times the one before: about 1568, 1759, 1974 and 2215 Hz. They start
      // 0.06 s apart and last 0.4 s, so all four sound together for a while, hence the low gain.
      b.Tone(static_cast<float>(i) * 0.06f, 0.4f, 1568.f * std::pow(1.122f, static_cast<float>(i)),
             1568.f * std::pow(1.122f, static_cast<float>(i)), 0.18f, 9, 0.2f);
    }
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("win", rate, 1.1f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) b.Tone(static_cast<float>(i) * 0.12f, 0.6f, notes[i], notes[i], 0.3f, 4, 0.25f);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("lose", rate, 1.0f);
    const float notes[] = {392.f, 349.23f, 311.13f, 261.63f};
    // Each note sags by 3 percent as it fades, the first from 392 to about 380 Hz.
    for (int i = 0; i < 4; ++i) b.Tone(static_cast<float>(i) * 0.18f, 0.5f, notes[i], notes[i] * 0.97f, 0.3f, 4, 0.15f);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("swap", rate, 0.2f);
    b.Tone(0, 0.09f, 500, 800, 0.3f, 20);
    b.Tone(0.08f, 0.1f, 800, 600, 0.3f, 20);
    clips.push_back(std::move(b.clip));
  }
  {
    Builder b("whoosh", rate, 0.5f);
    b.Hiss(0, 0.48f, 0.02f, 0.3f, 0.7f, 3);
    clips.push_back(std::move(b.clip));
  }
  return clips;
}

}  // namespace bg
