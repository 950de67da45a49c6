#pragma once
// Sound effects by name and the music switch. SoundSystem is the scene's table of clips and its
// players; SoundPlayer is the facade every screen points at the scene's system when it starts.
// The two switches live in the preferences store: "sound_enabled" and "music_enabled" (1 = on).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "level/preference_keys.h"
#include "platform/core/component.h"
#include "platform/core/signal.h"

namespace bg {

class World;


class SoundSystem : public Component {
 public:
  // Every effect name the game plays.
  static const std::vector<std::string>& SoundNames();

  // Plays the named effect when effects are on. An unknown name is a wiring fault: logged.
  void PlaySoundFx(std::string_view soundName);
  void SetSoundEnabled(bool soundEnabled);
  void SetMusicEnabled(bool musicEnabled);

  // Raised with every effect actually started (tests and the automation channel listen).
  Signal<std::string_view> Played;
  // How many effects have been started since the system was created.
  int playedCount() const { return played_; }
  const std::string& lastPlayed() const { return last_; }

 protected:
  void Awake() override;

 private:
  int played_ = 0;
  std::string last_;
};

class SoundPlayer {
 public:
  // Looks up the scene's sound system (called by every screen when it starts).
  static void Initialize(World& world);
  static void PlaySoundFx(std::string_view soundName);
  static void SetSoundEnabled(bool enabled);
  static void SetMusicEnabled(bool enabled);
  static SoundSystem* soundSystem();
};

// The looping music of a scene; muted while "music_enabled" is 0.
class BackgroundMusic : public Component {
 public:
  bool muted() const { return muted_; }
  void SetMuted(bool muted);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool muted_ = false;
};

// For UI bindings: plays a named effect.
class PlaySound : public Component {
 public:
  void Play(std::string_view soundName) { SoundPlayer::PlaySoundFx(soundName); }
};

}  // namespace bg
