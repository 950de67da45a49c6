/*
 * Turns the commands queued in the mixer into calls to the page's audio functions. Pump does
 * nothing until Open has succeeded. Each Pump first drains the queue, which updates the music and
 * mute flags, then hands over the music loop once it is wanted and ready, and last sends a changed
 * gain or lets the page's audio rest.
 */
#ifdef __EMSCRIPTEN__

#include "platform/backend/sdl/web_audio.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

// web/library_bg.js
extern "C" {
int bg_audio_open(int sampleRate);
void bg_audio_play(uintptr_t id, const float* samples, int count, int sampleRate, float volume, float pan);
void bg_audio_stop_effects();
void bg_audio_music_loop(const float* samples, int count, int sampleRate);
void bg_audio_music_gain(float gain);
void bg_audio_rest(int resting);
void bg_audio_hidden(int hidden);
}

namespace bg {

bool WebAudioOutput::Open(int sampleRate) {
  open_ = bg_audio_open(sampleRate) != 0;
  return open_;
}

void WebAudioOutput::Pump(AudioMixer& mixer, World& world) {
  if (!open_) return;
  const double now = world.time.unscaledTime;
  AudioMixer::Command c;
  while (mixer.TakeCommand(c)) {
    switch (c.kind) {
      case AudioMixer::Command::Kind::Play:
        // This break leaves only the switch, so a muted or empty effect is dropped and the next
        // command is still taken. It comes before Rest(false), so such an effect does not wake
        // resting audio.
        if (effectsMuted_ || !c.clip || c.clip->samples.empty()) break;
        Rest(false);
        bg_audio_play(reinterpret_cast<uintptr_t>(c.clip), c.clip->samples.data(), static_cast<int>(c.clip->samples.size()),
                      c.clip->sampleRate, c.volume, c.pan);
        soundUntil_ = std::max(soundUntil_, now + static_cast<double>(c.clip->duration()));
        break;
      case AudioMixer::Command::Kind::Music: musicOn_ = c.a; break;
      case AudioMixer::Command::Kind::Mute:
        musicMuted_ = c.a;
        effectsMuted_ = c.b;
        if (effectsMuted_) bg_audio_stop_effects();
        break;
      case AudioMixer::Command::Kind::StopAll:
        bg_audio_stop_effects();
        musicOn_ = false;
        break;
    }
  }
  const bool musicWanted = musicOn_ && !musicMuted_;
  if (musicWanted && !loopHanded_) {
    // The slice is a sixth of the sample rate, 8000 at 48000 Hz, and at least 1. Until the loop is
    // whole the gain below stays 0.
    if (mixer.MakeMusicLoop(static_cast<size_t>(std::max(mixer.sampleRate() / 6, 1)))) {
      const std::vector<float>& loop = mixer.musicLoop();
      bg_audio_music_loop(loop.data(), static_cast<int>(loop.size()), mixer.sampleRate());
      loopHanded_ = true;
    } else {
      world.WakeAt(now);  // the next slice at the next frame
    }
  }
  const float gain = musicWanted && loopHanded_ ? 1.f : 0.f;
  if (gain > 0) Rest(false);
  // musicGain_ starts at -1, so the first Pump sends a gain even when it is 0; later ones send
  // only changes.
  if (gain != musicGain_) {
    bg_audio_music_gain(gain);
    musicGain_ = gain;
  }
  // Moves the end of sound along with the music. Without music, a 0.5 s effect played at 10 ends
  // at 10.5, and the rest begins after 12.5.
  if (musicWanted) soundUntil_ = std::max(soundUntil_, now);
  // Silence for a while (the music off and faded out, every effect played out): the page's
  // audio stops running until the next sound.
  if (now - soundUntil_ > kQuietBeforeRest) Rest(true);
}

void WebAudioOutput::Rest(bool resting) {
  if (resting == resting_) return;
  resting_ = resting;
  bg_audio_rest(resting ? 1 : 0);
}

void WebAudioOutput::SetHidden(bool hidden) {
  if (open_) bg_audio_hidden(hidden ? 1 : 0);
}

}  // namespace bg

#endif
