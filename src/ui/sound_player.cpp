/*
 * Plays effects by name and keeps the sound and music switches. SoundPlayer forwards to the one
 * SoundSystem held in CurrentSystem, which Initialize must set first; until then effects are
 * dropped and a switch change only reaches the preferences. SoundSystem checks the name and the
 * switch, then hands the clip to the mixer. BackgroundMusic starts and stops the scene's music and
 * takes its first mute state from the same store.
 */
#include "ui/sound_player.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/audio/audio.h"
#include "ui/sound_clips.h"

namespace bg {

namespace {
Ref<SoundSystem>& CurrentSystem() {
  static Ref<SoundSystem> system;
  return system;
}
}  // namespace

const std::vector<std::string>& SoundSystem::SoundNames() {
  // Each name here needs a recipe in SoundClips as well: PlaySoundFx checks this list first and
  // asks for the clip second.
  static const std::vector<std::string> names = {
      "Bubble", "Explode", "Bomb",    "BombHorizontal", "ColorBomb",     "Sticky",
      "Stone",  "Void",    "Ice",     "Cloud",          "Leaf",          "Shoot",
      "Energy", "ReadyGo", "LevelComplete", "StarProgressBar", "ReachedGoal", "CoinsPopButton",
      // The jingles of the win and lose popups.
      "WinJingle", "LoseJingle"};
  return names;
}

void SoundSystem::Awake() {
  // Stores 1 when the key is missing because PlaySoundFx reads a missing key as 0, which would
  // leave a new player without effects.
  if (!Preferences::HasKey(PreferenceKeys::SoundEnabled)) Preferences::SetInt(PreferenceKeys::SoundEnabled, 1);
  if (!Preferences::HasKey(PreferenceKeys::MusicEnabled)) Preferences::SetInt(PreferenceKeys::MusicEnabled, 1);
}

void SoundSystem::PlaySoundFx(std::string_view soundName) {
  const auto& names = SoundNames();
  // Checked before the switch, so an unknown name is logged even with effects turned off.
  if (std::find(names.begin(), names.end(), soundName) == names.end()) {
    Log::Error("no sound named " + std::string(soundName));
    return;
  }
  if (Preferences::GetInt(PreferenceKeys::SoundEnabled, 0) != 1) return;
  ++played_;
  last_ = std::string(soundName);
  // The count and the last name are updated first, so a listener already reads the new values.
  Played.Emit(soundName);
  // The mixer gives every effect its own voice, so effects started together all play out.
  if (const AudioClip* clip = SoundClips::Find(soundName)) Audio::Mixer().PostPlay(clip, 0.8f, 0);
}

void SoundSystem::SetSoundEnabled(bool soundEnabled) {
  Preferences::SetInt(PreferenceKeys::SoundEnabled, soundEnabled ? 1 : 0);
}

void SoundSystem::SetMusicEnabled(bool musicEnabled) {
  Preferences::SetInt(PreferenceKeys::MusicEnabled, musicEnabled ? 1 : 0);
  if (auto* music = world().FindComponent<BackgroundMusic>(true)) music->SetMuted(!musicEnabled);
}

void SoundPlayer::Initialize(World& world) {
  CurrentSystem() = Ref<SoundSystem>(world.FindComponent<SoundSystem>(true));
}

SoundSystem* SoundPlayer::soundSystem() { return CurrentSystem().get(); }

void SoundPlayer::PlaySoundFx(std::string_view soundName) {
  if (SoundSystem* s = soundSystem()) s->PlaySoundFx(soundName);
}

void SoundPlayer::SetSoundEnabled(bool enabled) {
  if (SoundSystem* s = soundSystem()) {
    s->SetSoundEnabled(enabled);
  } else {
    Preferences::SetInt(PreferenceKeys::SoundEnabled, enabled ? 1 : 0);
  }
}

void SoundPlayer::SetMusicEnabled(bool enabled) {
  if (SoundSystem* s = soundSystem()) {
    s->SetMusicEnabled(enabled);
  } else {
    // With no system to mute the music now, the stored value takes effect when a BackgroundMusic
    // next awakes.
    Preferences::SetInt(PreferenceKeys::MusicEnabled, enabled ? 1 : 0);
  }
}

void BackgroundMusic::Awake() {
  if (Preferences::HasKey(PreferenceKeys::MusicEnabled) && Preferences::GetInt(PreferenceKeys::MusicEnabled, 1) == 0) {
    SetMuted(true);
  } else {
    SetMuted(false);
  }
  // The mute is set before the music starts, so a player who switched it off does not hear its
  // opening.
  Audio::PlayMusic();
}

void BackgroundMusic::OnDestroy() { Audio::StopMusic(); }

void BackgroundMusic::SetMuted(bool muted) {
  muted_ = muted;
  Audio::SetMusicMuted(muted);
}

}  // namespace bg
