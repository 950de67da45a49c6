#pragma once
// The ambient motion of the home screen and its popups (clouds passing, bubbles rising, leaves
// tumbling, the sign swaying, the title's letters bobbing, lights turning) on the still
// screen's beat: everything moves together for the first `kMovingSeconds` of each beat, in the
// still screen's poses, and holds still for the rest, so the screen is painted a few times a
// beat and left alone in between. Each motion follows the time moved so far, from the clock:
// it carries on from where it stopped.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bg {

class GameObject;

class BeatMotion final : public Component {
 public:
  // Seconds of each beat the home moves for.
  static constexpr double kMovingSeconds = 1.2;

  enum class Kind {
    Drift,   // across the canvas at `velocity`, swaying `sway` to each side, wrapping round
    Spin,    // turning at `degreesPerSecond`
    Tumble,  // turning about the vertical axis at `degreesPerSecond` (its width narrows)
    Swing,   // rotation between `from` and `to` degrees and back, `halfPeriod` each way
    Bob,     // up by `to` canvas units and back, `halfPeriod` each way, `delay` behind the beat
  };
  Kind kind = Kind::Spin;
  Vec2 velocity;
  float sway = 0, swayPeriod = 3;
  Vec2 wrapMin, wrapMax;  // the area a drift moves through on a canvas of the reference size
  float degreesPerSecond = 0;
  float from = 0, to = 0, halfPeriod = 1, delay = 0;

  // The seconds the home's motion has moved so far (asks the world to wake for its next pose).
  static double Travelled(World& world);

 protected:
  void Start() override;
  void Update() override;

 private:
  Vec2 start_;
  float startRotation_ = 0, baseScaleX_ = 1;
  Vec3 startLocal_;
};

// The same, set up on an object.
BeatMotion& DriftOnBeat(GameObject& object, Vec2 velocity, float sway, float swayPeriod, Vec2 wrapMin, Vec2 wrapMax);
BeatMotion& SpinOnBeat(GameObject& object, float degreesPerSecond);
BeatMotion& TumbleOnBeat(GameObject& object, float degreesPerSecond);
BeatMotion& SwingOnBeat(GameObject& object, float from, float to, float halfPeriod);
BeatMotion& BobOnBeat(GameObject& object, float height, float halfPeriod, float delay = 0);
// A pulse on the same beat (the play button, a bubble on the fox's paw): `period` seconds of
// swelling and easing back at the start of each beat.
void PulseOnBeat(GameObject& object, float scale, float period);

}  // namespace bg
