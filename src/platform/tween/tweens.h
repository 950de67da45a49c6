#pragma once
// Tweens: values animated over time, run by the World once per frame after the routines.
//
// Every tween has a target object and ends with it: a destroyed object's tweens are dropped
// and never touch it again, and Tweens::Kill(object) stops them all. Values are exact at the
// end (the end value itself is written, never an accumulated sum). Callbacks may start and
// kill tweens, including their own, at any time.
//
// A tween created during a frame first advances in the next tween update (the same frame when
// it is created in an Update hook, the next frame when created from a tween callback).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace bg {

namespace detail {
class TweenEngine;
}

class Tweens final : public Subsystem {
 public:
  explicit Tweens(World& world);
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  static Tweens& Of(World& world) { return world.GetSubsystem<Tweens>(); }

  // --- moves. World position, local position.
  Tween Move(GameObject& target, Vec3 end, float duration);
  Tween LocalMove(GameObject& target, Vec3 end, float duration);
  // Relative moves that blend: each adds its own progress to wherever the object is, so two
  // of them on one object add up, and they add to what game code does to the object. (An
  // absolute move of the same object sets the position outright while it runs.) Alone, the
  // object ends exactly at start + delta.
  Tween MoveBy(GameObject& target, Vec3 delta, float duration);
  Tween LocalMoveBy(GameObject& target, Vec3 delta, float duration);
  // A Catmull-Rom path (world space, centripetal, constant speed) from where the object is
  // when the tween starts through every point in order, ending exactly on the last. A first
  // point at the start position is merged with it, so both "S, M, P" and "M, P" work.
  Tween Path(GameObject& target, std::vector<Vec3> points, float duration);

  // --- local scale; rotation in degrees about z (numeric: 0 to 720 turns twice).
  Tween Scale(GameObject& target, Vec3 end, float duration);
  Tween Scale(GameObject& target, float end, float duration);
  Tween Rotate(GameObject& target, float endDegrees, float duration);
  Tween LocalRotate(GameObject& target, float endDegrees, float duration);

  // --- any value reached through a getter and a setter (sprite colours, image fills, ...).
  // The start value is read through the getter when the tween starts.
  Tween To(GameObject& target, std::function<float()> getter, std::function<void(float)> setter,
           float end, float duration);
  Tween To(GameObject& target, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
           Vec2 end, float duration);
  Tween To(GameObject& target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
           Vec3 end, float duration);
  Tween To(GameObject& target, std::function<Color()> getter, std::function<void(Color)> setter,
           Color end, float duration);
  // Named forms for the render and UI helpers (a sprite's or an image's alpha, an image's
  // fill amount).
  Tween Fade(GameObject& target, std::function<float()> getAlpha,
             std::function<void(float)> setAlpha, float endAlpha, float duration);
  Tween Fill(GameObject& target, std::function<float()> getFill,
             std::function<void(float)> setFill, float endFill, float duration);

  // --- sequences. With a target, the sequence ends with that object like a tween does.
  Sequence NewSequence();
  Sequence NewSequence(GameObject& target);

  // --- stopping. Each returns how many tweens it stopped. Kill(target) covers tweens whose
  // target or link is the object, nested ones included (their sequence carries on).
  static size_t Kill(GameObject& target, bool complete = false);
  size_t KillById(int64_t id, bool complete = false);
  size_t KillAll(bool complete = false);

  // Live tweens and sequences, nested ones included.
  size_t ActiveCount();
  size_t ActiveCount(const GameObject& target);

  void Update(World& world) override;
  void ObjectDestroyed(GameObject& object) override;

 private:
  friend class TweenRef;
  friend class Sequence;
  Tween Wrap(uint32_t index);
  std::unique_ptr<detail::TweenEngine> engine_;
};

}  // namespace bg
