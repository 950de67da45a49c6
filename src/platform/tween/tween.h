#pragma once
// Handles to tweens and sequences started through Tweens (tweens.h). A handle is a small value
// (an index and a generation); it reads as inactive once its tween has completed or been
// killed, so game code may keep one across frames and test it, like an object reference.
//
//   Tweens::Of(world).Move(bubble, pivot, 0.2f).SetEase(Ease::Linear).OnComplete([this] { ... });
//
// Options return the handle again, so they chain. Set timing options (delay, loops) before a
// tween goes into a sequence: from then on the sequence owns its timing.

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/tween/ease.h"

namespace bg {

class GameObject;
class Tweens;

enum class LoopType {
  Restart,  // every loop runs from the start value to the end value
  Yoyo,     // every other loop runs back from the end value to the start value
};

using TweenCallback = std::function<void()>;

class TweenRef {
 public:
  TweenRef() = default;

  // Not yet completed nor killed (a tween waiting out its delay is active).
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;
  explicit operator bool() const { return IsActive(); }

  // Stops the tween where it is. With complete, it first jumps to its end value (a sequence:
  // runs to its end, firing the callbacks it passes) and fires its completion callback.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;

  // Seconds of one loop without the delay (a sequence: its whole timeline); 0 when inactive.
  float Duration() const;

  bool operator==(const TweenRef&) const = default;

 protected:
  friend class Tweens;
  friend class Sequence;
  TweenRef(Tweens* owner, uint32_t index, uint32_t generation)
      : owner_(owner), index_(index), generation_(generation) {}

  void SetEaseImpl(Ease ease) const;
  void SetDelayImpl(float seconds) const;
  void SetLoopsImpl(int loops, LoopType type) const;
  void SetRelativeImpl(bool relative) const;
  void SetUpdateImpl(bool unscaledTime) const;
  void SetIdImpl(int64_t id) const;
  void SetLinkImpl(GameObject& owner) const;
  void OnCompleteImpl(TweenCallback callback) const;
  void OnUpdateImpl(TweenCallback callback) const;

  Tweens* owner_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

template <class Self>
class TweenOptions : public TweenRef {
 public:
  // The default is kDefaultEase for tweens and Linear for a sequence's own timeline.
  Self SetEase(Ease ease) const {
    SetEaseImpl(ease);
    return self();
  }
  // Seconds before the tween starts; its start value is read when the delay is over.
  Self SetDelay(float seconds) const {
    SetDelayImpl(seconds);
    return self();
  }
  // loops < 0 repeats forever (inside a sequence: once).
  Self SetLoops(int loops, LoopType type = LoopType::Restart) const {
    SetLoopsImpl(loops, type);
    return self();
  }
  // The end value (path points, angle, scale, value) is an offset from the start value.
  Self SetRelative(bool relative = true) const {
    SetRelativeImpl(relative);
    return self();
  }
  // true: runs on unscaled time, for popups animated while the game is paused.
  Self SetUpdate(bool unscaledTime) const {
    SetUpdateImpl(unscaledTime);
    return self();
  }
  Self SetId(int64_t id) const {
    SetIdImpl(id);
    return self();
  }
  // Also ends (without completing) when owner is destroyed, and with Tweens::Kill(owner):
  // for callbacks that reach into an object other than the one animated.
  Self SetLink(GameObject& owner) const {
    SetLinkImpl(owner);
    return self();
  }
  // Fires when the tween reaches its end, never when it is killed without completing (inside
  // a looping sequence: each time the sequence passes that end).
  Self OnComplete(TweenCallback callback) const {
    OnCompleteImpl(std::move(callback));
    return self();
  }
  // Fires each time the tween has written a new value.
  Self OnUpdate(TweenCallback callback) const {
    OnUpdateImpl(std::move(callback));
    return self();
  }

 protected:
  TweenOptions() = default;
  TweenOptions(Tweens* owner, uint32_t index, uint32_t generation)
      : TweenRef(owner, index, generation) {}

 private:
  Self self() const { return static_cast<const Self&>(*this); }
};

class Tween final : public TweenOptions<Tween> {
 public:
  Tween() = default;

 private:
  friend class Tweens;
  Tween(Tweens* owner, uint32_t index, uint32_t generation)
      : TweenOptions(owner, index, generation) {}
};

// A timeline of tweens and callbacks. Nested tweens are timed by the sequence (their own delay
// counts, their time-scale choice does not); killing the sequence kills them. A nested tween
// whose object is destroyed drops out and the rest of the sequence carries on.
class Sequence final : public TweenOptions<Sequence> {
 public:
  Sequence() = default;

  // At the current end of the sequence.
  Sequence Append(const TweenRef& tween) const;
  // At the same time as the tween last appended, joined or inserted.
  Sequence Join(const TweenRef& tween) const;
  Sequence Insert(float atSeconds, const TweenRef& tween) const;
  Sequence AppendInterval(float seconds) const;
  // Shifts everything already in the sequence later.
  Sequence PrependInterval(float seconds) const;
  Sequence AppendCallback(TweenCallback callback) const;
  Sequence InsertCallback(float atSeconds, TweenCallback callback) const;

 private:
  friend class Tweens;
  Sequence(Tweens* owner, uint32_t index, uint32_t generation)
      : TweenOptions(owner, index, generation) {}
};

}  // namespace bg
