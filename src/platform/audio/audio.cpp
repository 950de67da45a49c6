#include "platform/audio/audio.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bg {

namespace {
constexpr float kTau = 6.28318530718f;
}

namespace {
// Seconds of the music's loop: four bars of four beats at 104 beats a minute.
constexpr double kMusicBeat = 60.0 / 104.0;
constexpr double kMusicLoop = kMusicBeat * 16;
}  // namespace

// The loop's samples are kept as they are first made, so the music costs a copy from its
// second time round on (a still screen's music is then almost free).
AudioMixer::AudioMixer(int sampleRate)
    : sampleRate_(sampleRate),
      musicLoop_(static_cast<size_t>(std::llround(kMusicLoop * std::clamp(sampleRate, 8000, 192000)))) {}

bool AudioMixer::Post(const Command& c) {
  size_t tail = tail_.load(std::memory_order_relaxed);
  size_t next = (tail + 1) % kQueue;
  if (next == head_.load(std::memory_order_acquire)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);  // full: a sound is lost, the frame goes on
    return false;
  }
  queue_[tail] = c;
  tail_.store(next, std::memory_order_release);
  return true;
}

bool AudioMixer::PostPlay(const AudioClip* clip, float volume, float pan) {
  Command c;
  c.kind = Command::Kind::Play;
  c.clip = clip;
  c.volume = volume;
  c.pan = std::clamp(pan, -1.f, 1.f);
  return Post(c);
}

void AudioMixer::PostMusic(bool playing) {
  Command c;
  c.kind = Command::Kind::Music;
  c.a = playing;
  Post(c);
}

void AudioMixer::PostMute(bool music, bool effects) {
  Command c;
  c.kind = Command::Kind::Mute;
  c.a = music;
  c.b = effects;
  Post(c);
}

void AudioMixer::PostStopAll() {
  Command c;
  c.kind = Command::Kind::StopAll;
  Post(c);
}

bool AudioMixer::TakeCommand(Command& out) {
  const size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  out = queue_[head];
  head_.store((head + 1) % kQueue, std::memory_order_release);
  return true;
}

bool AudioMixer::MakeMusicLoop(size_t count) {
  const size_t end = std::min(musicLoop_.size(), musicMade_ + count);
  for (; musicMade_ < end; ++musicMade_) musicLoop_[musicMade_] = MakeMusicSample(static_cast<double>(musicMade_) / sampleRate_);
  return musicMade_ == musicLoop_.size();
}

void AudioMixer::Drain() {
  Command c;
  while (TakeCommand(c)) {
    switch (c.kind) {
      case Command::Kind::Play: {
        if (effectsMuted_ || !c.clip || c.clip->samples.empty()) break;
        // A free voice, or the one nearest its end when all are busy.
        Voice* pick = nullptr;
        size_t bestLeft = SIZE_MAX;
        for (Voice& v : voices_) {
          if (!v.clip) { pick = &v; break; }
          size_t left = v.clip->samples.size() - v.position;
          if (left < bestLeft) { bestLeft = left; pick = &v; }
        }
        float angle = (c.pan + 1) * 0.25f * kTau * 0.5f;  // equal-power pan
        pick->clip = c.clip;
        pick->position = 0;
        pick->left = c.volume * std::cos(angle) * 1.41421356f * 0.5f;
        pick->right = c.volume * std::sin(angle) * 1.41421356f * 0.5f;
        break;
      }
      case Command::Kind::Music: musicOn_ = c.a; break;
      case Command::Kind::Mute:
        musicMuted_ = c.a;
        effectsMuted_ = c.b;
        if (effectsMuted_) for (Voice& v : voices_) v.clip = nullptr;
        break;
      case Command::Kind::StopAll:
        for (Voice& v : voices_) v.clip = nullptr;
        musicOn_ = false;
        break;
    }
  }
}

// The music: a gentle four-bar loop (C, Am, F, G) at 104 beats a minute: a marimba-like
// melody over soft bass notes and a light shaker, made sample by sample.
float AudioMixer::MusicSample() {
  const size_t at = static_cast<size_t>(musicSample_ % musicLoop_.size());
  if (at < musicMade_) return musicLoop_[at];
  const float v = MakeMusicSample(static_cast<double>(at) / sampleRate_);
  if (at == musicMade_) musicLoop_[musicMade_++] = v;
  return v;
}

float AudioMixer::MakeMusicSample(double t) {
  static const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  static const int melody[32] = {72, -1, 76, 79, 76, -1, 74, 72, 69, -1, 72, 76, 74, -1, 72, 69,
                                 65, -1, 69, 72, 74, 72, 69, -1, 67, -1, 71, 74, 79, 77, 74, 71};
  const double beat = kMusicBeat;
  const double eighth = beat / 2;
  const double loopLen = kMusicLoop;
  static const auto table = [] {
    std::array<double, 128> f{};
    for (int i = 0; i < 128; ++i) f[static_cast<size_t>(i)] = 440.0 * std::pow(2.0, (i - 69) / 12.0);
    return f;
  }();
  auto freq = [](int midi) { return table[static_cast<size_t>(std::clamp(midi, 0, 127))]; };
  float out = 0;
  // Melody: each eighth note rings for a while; the previous note overlaps a little.
  int step = static_cast<int>(t / eighth);
  for (int back = 0; back < 2; ++back) {
    int s = (step - back + 32) % 32;
    int note = melody[s];
    if (note < 0) continue;
    double start = s * eighth;
    double dt = t - start;
    if (dt < 0) dt += loopLen;
    if (dt > eighth * 3) continue;
    double f = freq(note);
    float env = static_cast<float>(std::exp(-dt * 5.0)) * static_cast<float>(std::min(1.0, dt * 400));
    float v = static_cast<float>(std::sin(kTau * f * dt) + 0.25 * std::sin(kTau * f * 4 * dt) * std::exp(-dt * 20));
    out += v * env * 0.16f;
  }
  // Bass and a soft chord pad on each half bar.
  int bar = static_cast<int>(t / (beat * 4)) % 4;
  double inBar = std::fmod(t, beat * 2);
  double fb = freq(chords[bar][0] - 24);
  float benv = static_cast<float>(std::exp(-inBar * 2.5)) * static_cast<float>(std::min(1.0, inBar * 200));
  out += static_cast<float>(std::sin(kTau * fb * inBar)) * benv * 0.18f;
  for (int k = 0; k < 3; ++k) {
    double fc = freq(chords[bar][k]);
    out += static_cast<float>(std::sin(kTau * fc * t + k)) * 0.025f;
  }
  // Shaker on the off-beats.
  double inBeat = std::fmod(t + beat / 2, beat);
  if (inBeat < 0.05) {
    noise_ = noise_ * 1664525u + 1013904223u;
    float n = static_cast<float>(noise_ >> 8) / static_cast<float>(1 << 24) * 2 - 1;
    out += n * static_cast<float>(std::exp(-inBeat * 90)) * 0.04f;
  }
  return out;
}

void AudioMixer::Mix(float* stereo, int frames) {
  Drain();
  std::fill(stereo, stereo + static_cast<size_t>(frames) * 2, 0.f);
  int active = 0;
  for (Voice& v : voices_) {
    if (!v.clip) continue;
    const auto& s = v.clip->samples;
    size_t n = std::min(static_cast<size_t>(frames), s.size() - v.position);
    for (size_t i = 0; i < n; ++i) {
      float x = s[v.position + i];
      stereo[2 * i] += x * v.left;
      stereo[2 * i + 1] += x * v.right;
    }
    v.position += n;
    if (v.position >= s.size()) v.clip = nullptr;
    else ++active;
  }
  activeVoices_.store(active, std::memory_order_relaxed);
  float target = musicOn_ && !musicMuted_ ? 1.f : 0.f;
  if (target > 0 || musicGain_ > 0) {
    float stepGain = 1.f / (0.3f * static_cast<float>(sampleRate_));
    for (int i = 0; i < frames; ++i) {
      musicGain_ += musicGain_ < target ? stepGain : musicGain_ > target ? -stepGain : 0;
      musicGain_ = Clamp(musicGain_);
      if (musicGain_ <= 0) { musicSample_ += static_cast<uint64_t>(frames - i); break; }
      float m = MusicSample() * musicGain_;
      stereo[2 * i] += m;
      stereo[2 * i + 1] += m;
      ++musicSample_;
    }
  }
  // Many effects at once never clip harshly: a soft limiter.
  for (int i = 0; i < frames * 2; ++i) {
    float x = stereo[i];
    stereo[i] = x / (1 + std::fabs(x) * 0.6f) * 1.1f;
  }
}

float AudioMixer::Clamp(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace bg
