/*
 * Moves interface objects as a function of one shared clock instead of adding up frame steps.
 * Start records the pose an object was given, and Update works out each new pose from that record
 * and the seconds travelled, so rounding never piles up and a skipped frame loses nothing. The
 * set-up functions add the component and fill in the fields their kind reads. Pulses take another
 * path, straight to the UI kit, timed to the same beat.
 */
#include "map/home_motion.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/tween/ease.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_kit.h"

namespace bg {

namespace {

constexpr double kTurn = 6.283185307179586;

// 0 up to 1 and back each `half` seconds, eased at both ends (a yoyo loop); 0 before `delay`.
float YoyoEased(double t, double half, double delay) {
  // With a half of 2 and no delay, t = 2.5 gives p = 1.25, k = 1 and f = 0.25; the odd k flips f
  // to 0.75, on the way back down.
  t -= delay;
  if (t <= 0 || half <= 0) return 0;
  const double p = t / half;
  const double k = std::floor(p);
  double f = p - k;
  if (static_cast<long long>(k) % 2 == 1) f = 1 - f;
  return Evaluate(Ease::InOutSine, static_cast<float>(f));
}

// x brought into [lo, hi) by whole spans.
float Wrap(float x, float lo, float hi) {
  // fmod keeps the sign of x - lo, hence the added span: -130 in [-100, 100) gives -30, then 170,
  // then 70.
  const float span = hi - lo;
  if (span <= 0) return x;
  float r = std::fmod(x - lo, span);
  if (r < 0) r += span;
  return lo + r;
}

}  // namespace

double BeatMotion::Travelled(World& world) {
  // The moving time and the rest add up to exactly one beat, which keeps this in step with the
  // pulses.
  return PosedTravelTime(world, 0, ui::kStillScreenPoses, kMovingSeconds, ui::kStillScreenBeat - kMovingSeconds);
}

// The object must have its place, rotation and scale before this runs. The Update at the end poses
// it at once, without waiting for the next frame.
void BeatMotion::Start() {
  start_ = RectTransform::Of(gameObject()).anchoredPosition;
  startRotation_ = transform().localRotation;
  baseScaleX_ = transform().localScale.x;
  startLocal_ = transform().localPosition;
  Update();
}

void BeatMotion::Update() {
  const double t = Travelled(world());
  switch (kind) {
    case Kind::Drift: {
      // A screen of another shape has more canvas above and below (or at the sides): the area
      // grows with it, so the bubbles rise to the top of a tall phone.
      Vec2 grow;
      if (Canvas* c = RectTransform::Of(gameObject()).canvas()) {
        const Vec2 extra = (c->canvasSize() - c->referenceResolution) * 0.5f;
        grow = {std::max(0.f, extra.x), std::max(0.f, extra.y)};
      }
      // A canvas 200 units taller than the reference adds 100 above and 100 below.
      const Vec2 lo = wrapMin - grow, hi = wrapMax + grow;
      const auto travelled = static_cast<float>(t);
      Vec2 at{Wrap(start_.x + velocity.x * travelled, lo.x, hi.x), Wrap(start_.y + velocity.y * travelled, lo.y, hi.y)};
      const double phase = start_.x * 0.013;
      // Sway is added after the wrap, so it can lean past an edge without flipping the object to
      // the other side. The phase comes from the starting x, which puts neighbours out of step.
      at.x += sway * static_cast<float>(std::sin(t * kTurn / swayPeriod + phase));
      RectTransform::Of(gameObject()).anchoredPosition = at;
      break;
    }
    case Kind::Spin:
      transform().localRotation = static_cast<float>(std::fmod(startRotation_ + degreesPerSecond * t, 360.0));
      break;
    case Kind::Tumble:
      transform().localRotation = startRotation_;
      // A quarter turn gives zero width, and a half turn gives the mirrored picture at full width.
      transform().localScale.x = baseScaleX_ * static_cast<float>(std::cos(degreesPerSecond * t * kTurn / 360));
      break;
    case Kind::Swing:
      transform().localRotation = from + (to - from) * YoyoEased(t, halfPeriod, 0);
      break;
    case Kind::Bob:
      transform().localPosition = startLocal_ + Vec3{0, to * YoyoEased(t, halfPeriod, delay), 0};
      break;
  }
}

namespace {
BeatMotion& Add(GameObject& object, BeatMotion::Kind kind) {
  auto& m = object.AddComponent<BeatMotion>();
  m.kind = kind;
  return m;
}
}  // namespace

BeatMotion& DriftOnBeat(GameObject& object, Vec2 velocity, float sway, float swayPeriod, Vec2 wrapMin, Vec2 wrapMax) {
  BeatMotion& m = Add(object, BeatMotion::Kind::Drift);
  m.velocity = velocity;
  m.sway = sway;
  m.swayPeriod = swayPeriod;
  m.wrapMin = wrapMin;
  m.wrapMax = wrapMax;
  return m;
}

BeatMotion& SpinOnBeat(GameObject& object, float degreesPerSecond) {
  BeatMotion& m = Add(object, BeatMotion::Kind::Spin);
  m.degreesPerSecond = degreesPerSecond;
  return m;
}

BeatMotion& TumbleOnBeat(GameObject& object, float degreesPerSecond) {
  BeatMotion& m = Add(object, BeatMotion::Kind::Tumble);
  m.degreesPerSecond = degreesPerSecond;
  return m;
}

BeatMotion& SwingOnBeat(GameObject& object, float from, float to, float halfPeriod) {
  BeatMotion& m = Add(object, BeatMotion::Kind::Swing);
  m.from = from;
  m.to = to;
  m.halfPeriod = halfPeriod;
  return m;
}

BeatMotion& BobOnBeat(GameObject& object, float height, float halfPeriod, float delay) {
  BeatMotion& m = Add(object, BeatMotion::Kind::Bob);
  m.to = height;
  m.halfPeriod = halfPeriod;
  m.delay = delay;
  return m;
}

void PulseOnBeat(GameObject& object, float scale, float period) {
  // A period longer than the beat would make the rest negative.
  ui::PulseInPoses(object, scale, period, ui::kStillScreenBeat - period);
}

}  // namespace bg
