#pragma once
// Animation curves, clips and the animator: a state machine of named states, moved between by
// named triggers (or by a clip ending), whose states play clips that animate an object's
// position, scale, rotation, opacity or sprite frames.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_event.h"

namespace bg {

struct Keyframe {
  float time = 0, value = 0;
  float inTangent = 0, outTangent = 0;
};

// A value over time through keyframes (cubic Hermite between them, held outside).
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);

  void AddKey(Keyframe k);
  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  float duration() const { return keys_.empty() ? 0 : keys_.back().time; }

 private:
  std::vector<Keyframe> keys_;
};

enum class AnimatedProperty { PositionX, PositionY, Scale, ScaleX, ScaleY, Rotation, Alpha, SpriteFrame };

struct AnimationTrack {
  std::string path;  // child path from the animated object ("" = the object itself)
  AnimatedProperty property = AnimatedProperty::Scale;
  AnimationCurve curve;
  std::vector<Sprite> frames;  // SpriteFrame: the curve's value picks the frame
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  // Poses a second for a slow decorative loop (breathing, bobbing): between two poses the
  // picture holds, so the screen is painted a few times a second rather than every frame.
  // 0 poses it every frame. A loop may rest between its moves (its curves held for a while):
  // nothing is posed again until it moves on.
  float sampleRate = 0;
  std::vector<AnimationTrack> tracks;

  // With poses: the time of the first pose after the one at `poseTime` that looks different,
  // counted on past the end of a loop (so it may be `length` or more); infinity when every
  // pose looks the same.
  float NextDifferentPose(float poseTime) const;

  // A frame sequence clip: each sprite shown for 1/fps seconds.
  static std::shared_ptr<AnimationClip> Frames(std::string name, std::vector<Sprite> frames, float fps, bool loop);
};

// A slow decorative loop drawn by code in poses (a glow pulsing, the fox bobbing): `posesPerSecond`
// poses on the clock's own beats while it moves for `moving` seconds, then held still for
// `resting` seconds, and again. Returns the loop's time of the pose to show now (0 to `moving`;
// 0 while resting, as such loops end where they begin) for a loop started at `start` (unscaled
// seconds; 0 before then), and asks the world to wake for the next pose.
double PosedLoopTime(World& world, double start, double posesPerSecond, double moving, double resting = 0);
// The same beat for motion that carries on from where it stopped instead of starting again (a
// cloud passing, a bubble rising): the seconds it has moved in all, in poses, held at the last
// pose of each move while it rests.
double PosedTravelTime(World& world, double start, double posesPerSecond, double moving, double resting = 0);

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // may be empty: a state that only waits
  float speed = 1;
  std::string next;  // entered when a clip that does not loop ends ("" = stay)
};

struct AnimatorTransition {
  std::string from;  // "" = from any state
  std::string trigger;
  std::string to;
};

class AnimatorController {
 public:
  std::string defaultState;
  AnimatorState& AddState(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr,
                          std::string next = "");
  void AddTransition(std::string from, std::string trigger, std::string to);
  const AnimatorState* FindState(const std::string& name) const;
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }

 private:
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
};

class Animator : public Component {
 public:
  std::shared_ptr<const AnimatorController> controller;
  bool useUnscaledTime = false;  // keeps animating while the game is paused
  float speed = 1;
  UiEvent<const std::string&> onStateEntered;

  // A trigger stays set until a transition uses it (or ResetTrigger).
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) != 0; }
  // Jumps to a state; false (nothing changes) when the controller has no such state.
  bool Play(const std::string& state, float normalizedTime = 0);

  const std::string& currentState() const { return current_; }
  bool IsInState(const std::string& name) const { return current_ == name; }
  float stateTime() const { return time_; }
  float normalizedTime() const;

  // Advances by dt seconds: triggers first, then the clip, then a clip-end move.
  void Step(float dt);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Enter(const AnimatorState& state, float time);
  void Apply(const AnimatorState& state, float time);
  const AnimatorState* state_ = nullptr;
  std::string current_;
  float time_ = 0;
  // The pose last looked ahead from, and the first one after it that looks different.
  const AnimationClip* lookedClip_ = nullptr;
  float lookedPose_ = -1, nextPose_ = 0;
  std::unordered_set<std::string> triggers_;
};

}  // namespace bg
