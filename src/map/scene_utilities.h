#pragma once
// Small components the scenes are assembled with: one copy of an object kept alive across
// scene loads (DDOL), the frame-rate cap and counter (SetFps), the version label
// (ApplicationVersion) and three rotators for spinners and decorations.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace bg {

// Keeps the first object with a given id alive across scene loads; a later object with the
// same id (a reloaded scene's copy) removes itself when it is created. An id is free again once
// the object that kept it is gone.
class DDOL : public Component {
 public:
  int id = 0;

  // The ids kept alive now.
  static const std::vector<int>& ids();
  bool isKept() const { return kept_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static std::vector<int>& Ids();
  bool kept_ = false;
};

// Sets the target frame rate and shows the measured rate ("59.87 FPS") once every
// `updateInterval` seconds of real time. The counter is a developer's aid: it shows only when
// the game was started with the counter asked for (ShowCounter), or in a debug build with the
// stored debug setting "debug_show_fps" = 1; otherwise its label stays hidden.
class SetFps : public Component {
 public:
  Ref<Text> textFps;
  float updateInterval = 1;
  int Fps = 60;

  // Asked for on the command line; read when a counter starts.
  static void ShowCounter(bool show);
  static bool CounterWanted();

 protected:
  void Start() override;
  void Update() override;

 private:
  double accum_ = 0;
  int frames_ = 0;
  double nextShowAt_ = 0;
};

// Writes "v " + the build's version + " " into its label when created.
class ApplicationVersion : public Component {
 public:
  Ref<Text> versionText;

 protected:
  void Awake() override;
};

// Turns its object by direction x speed x 100 degrees a second of real time, so a loading
// spinner keeps turning while the game's time is paused. Only the z part turns a flat object.
class LoadingRotater : public Component {
 public:
  Vec3 direction{0, 0, 1};
  float speed = 1;

 protected:
  void Update() override;
};

// One turn a second about z, on game time.
class Rotator : public Component {
 protected:
  void Update() override;
};

// Spins its object about the vertical (y) axis at 100 degrees a second of game time, from the
// angles it had when it became active. A flat object shows the turn as its width narrowing
// and widening again, like a coin spinning on its edge; z turns it in the plane.
class Rotate : public Component {
 public:
  Vec3 angle;  // the current Euler angles, degrees

 protected:
  void Start() override;
  void Update() override;

 private:
  float baseScaleX_ = 1;
};

}  // namespace bg
