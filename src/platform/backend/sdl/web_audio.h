#pragma once
// On the web the game's sounds are played by the browser's own audio nodes: each effect clip is
// handed to the page once and started as a node when played, and the music's loop, made once,
// loops in a node. Between frames nothing of the game runs for sound (a mixing callback would
// run on the page's main thread some forty times a second), and when nothing sounds for a while
// the page's audio rests altogether.

#ifdef __EMSCRIPTEN__

namespace bg {

class AudioMixer;
class World;

class WebAudioOutput {
 public:
  // False when the browser has no Web Audio (the game then plays silently).
  bool Open(int sampleRate);
  // Each frame: plays what the game posted since the last one, and goes on making the music's
  // loop (a slice a frame, so that no frame waits long) until the page has it whole.
  void Pump(AudioMixer& mixer, World& world);
  // A hidden page is silent; shown again, its sound goes on.
  void SetHidden(bool hidden);

  static constexpr double kQuietBeforeRest = 2;  // seconds of silence before the audio rests

 private:
  void Rest(bool resting);  // the page's audio stops running, or runs again

  bool open_ = false;
  bool musicOn_ = false, musicMuted_ = false, effectsMuted_ = false;
  bool loopHanded_ = false;  // the page has the music's loop
  float musicGain_ = -1;      // the music's level last asked of the page
  double soundUntil_ = 0;     // unscaled time the last sound ends (the music: now, while it plays)
  bool resting_ = false;
};

}  // namespace bg

#endif
