/*
 * Keeps the game's audio settings and clip table in one lazily made State, and forwards to the
 * mixer only while a device is attached. Settings changed without a device are remembered here and
 * sent when one attaches. Effects are looked up by name, with the clips synthesised at the first
 * lookup.
 */
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace bg {

namespace {

struct State {
  AudioMixer mixer{44100};
  std::unordered_map<std::string, AudioClip> clips;
  std::unordered_set<std::string> warned;
  bool loaded = false;
  bool attached = false;
  bool musicPlaying = false, musicMuted = false, effectsMuted = false;
  uint64_t played = 0;
  void Load() {
    if (loaded) return;
    loaded = true;
    for (auto& c : SoundSynth::EffectClips(mixer.sampleRate())) {
      std::string name = c.name;
      // The name was copied out first because the clip that owns it is moved in this same call.
      clips.emplace(std::move(name), std::move(c));
    }
  }
};

State& S() {
  static State s;
  return s;
}

}  // namespace

AudioMixer& Audio::Mixer() { return S().mixer; }

void Audio::SetDeviceAttached(bool attached) {
  State& s = S();  // the clips are made when first played, not when the device opens
  s.attached = attached;
  if (attached) {
    // Mute goes ahead of music, so the mixer does not see music switched on before it knows that
    // it is muted.
    s.mixer.PostMute(s.musicMuted, s.effectsMuted);
    s.mixer.PostMusic(s.musicPlaying);
  }
}

bool Audio::HasClip(std::string_view name) {
  State& s = S();
  s.Load();
  return s.clips.count(std::string(name)) != 0;
}

void Audio::PlayEffect(std::string_view name, float volume, float pan) {
  State& s = S();
  s.Load();
  auto it = s.clips.find(std::string(name));
  if (it == s.clips.end()) {
    // insert reports true only for a name not seen before, which limits the warning to one per
    // name.
    if (s.warned.insert(std::string(name)).second) Log::Warning("audio: no sound named '" + std::string(name) + "'");
    return;
  }
  ++s.played;
  // The mixer holds this pointer while the clip plays. Map elements keep their address and no clip
  // is erased, so it stays valid.
  if (s.attached && !s.effectsMuted) s.mixer.PostPlay(&it->second, volume, pan);
}

void Audio::PlayMusic() {
  S().musicPlaying = true;
  if (S().attached) S().mixer.PostMusic(true);
}

void Audio::StopMusic() {
  S().musicPlaying = false;
  if (S().attached) S().mixer.PostMusic(false);
}

bool Audio::musicPlaying() { return S().musicPlaying; }

void Audio::SetMusicMuted(bool muted) {
  S().musicMuted = muted;
  if (S().attached) S().mixer.PostMute(S().musicMuted, S().effectsMuted);
}

void Audio::SetEffectsMuted(bool muted) {
  S().effectsMuted = muted;
  if (S().attached) S().mixer.PostMute(S().musicMuted, S().effectsMuted);
}

bool Audio::musicMuted() { return S().musicMuted; }
bool Audio::effectsMuted() { return S().effectsMuted; }
uint64_t Audio::effectsPlayed() { return S().played; }

}  // namespace bg
