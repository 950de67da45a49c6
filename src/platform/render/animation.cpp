/*
 * Samples keyframe curves and drives a state machine whose clips write those samples into an
 * object's transform, opacity or sprite. On each Update the animator moves its clock on, takes a
 * triggered transition if one matches, and otherwise evaluates the current clip's tracks at the
 * new time. A looping clip with a sample rate is posed on a fixed grid, and the world is asked to
 * wake only when the next pose would look different. The free functions at the middle give loops
 * drawn by code the same economy, working from the world's unscaled clock.
 */
#include "platform/render/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace bg {

// The sort is stable, so keys sharing a time keep the order given; Evaluate relies on sorted keys
// for its binary search.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // The slope serves as both tangents, which makes the cubic a straight line: (0, 1) to (2, 5)
  // gives 2. Equal times would divide by zero, so they get 0.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

// Inserts after any keys of the same time, matching the constructor's order, so the later of two
// equal keys is the value the curve leaves from.
void AnimationCurve::AddKey(Keyframe k) {
  auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                             [](float t, const Keyframe& key) { return t < key.time; });
  keys_.insert(it, k);
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // Finds the first key later than t; the end checks above mean it has a key before it, so
  // stepping back one is valid.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float v, const Keyframe& key) { return v < key.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  // Must come before the cubic: an infinite tangent there would give infinity or NaN instead of
  // holding the earlier key.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;  // stepped
  float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per second, so dt scales them to the segment. With flat tangents from 0 to
  // 1, s = 0.25 gives h01 = 0.15625, a slow start.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

namespace {
// Two values of a track that put the same picture on screen.
bool SameLook(const AnimationTrack& track, float a, float b) {
  // Uses the same small nudge and floor as Apply, so two values count as equal exactly when they
  // pick the same frame number.
  if (track.property == AnimatedProperty::SpriteFrame) return std::floor(a + 1e-4f) == std::floor(b + 1e-4f);
  return std::fabs(a - b) <= 1e-5f * std::max(1.f, std::fabs(a));
}
}  // namespace

float AnimationClip::NextDifferentPose(float poseTime) const {
  const float inf = std::numeric_limits<float>::infinity();
  if (sampleRate <= 0 || length <= 0) return inf;
  const double step = 1.0 / sampleRate;
  // The nudge keeps a rounded pose time on its own index: 0.7 as a float times 10 is just under 7
  // and would otherwise floor to 6.
  const double first = std::floor(static_cast<double>(poseTime) * sampleRate + 1e-4);
  // One loop's poses at most (and no more than a few thousand, whatever the clip says).
  const int poses = static_cast<int>(std::min(4096.0, std::ceil(static_cast<double>(length) * sampleRate)));
  std::vector<float> shown;
  shown.reserve(tracks.size());
  for (const AnimationTrack& track : tracks) shown.push_back(track.curve.Evaluate(poseTime));
  for (int k = 1; k <= poses; ++k) {
    const double at = (first + k) * step;
    // Curves are read at the folded time, but the unfolded one is returned so the caller can
    // subtract its clock. With length 2 and 4 poses a second, the pose after 1.75 is read at 0 and
    // returned as 2.
    const double local = loop ? std::fmod(at, static_cast<double>(length)) : std::min(at, static_cast<double>(length));
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (!SameLook(tracks[i], shown[i], tracks[i].curve.Evaluate(static_cast<float>(local)))) return static_cast<float>(at);
    }
  }
  return inf;
}

namespace {

// Where a posed loop stands now: how many whole cycles it has done and its time in this one,
// posed on the clock's beats (resting: the time of the last pose of the move). Asks the world
// to wake for the next pose.
struct PosedPlace {
  double cycles = 0, inCycle = 0;
  bool started = false, resting = false;
};

// Raises `moving` in the caller's variable to at least one beat, so each move has a pose;
// PosedTravelTime then multiplies by that raised value.
PosedPlace FindPosedPlace(World& world, double start, double posesPerSecond, double& moving, double resting) {
  const double rate = std::max(posesPerSecond, 0.1);
  moving = std::max(moving, 1 / rate);
  resting = std::max(resting, 0.0);
  const double cycle = moving + resting;
  const double beat = std::floor(world.time.unscaledTime * rate);
  PosedPlace place;
  if (beat / rate < start) {  // not started yet: still until then
    // Wakes on the first beat at or after the start: 1.1 at 4 poses a second gives 1.25. The small
    // subtraction stops rounding from pushing a start that lies on a beat to the next one.
    world.WakeAt(std::ceil(start * rate - 1e-6) / rate);
    return place;
  }
  place.started = true;
  const double elapsed = beat / rate - start;
  place.cycles = std::floor(elapsed / cycle);
  place.inCycle = elapsed - place.cycles * cycle;
  const double cycleStart = start + place.cycles * cycle;
  if (place.inCycle < moving) {
    world.WakeAt((beat + 1) / rate);
    return place;
  }
  // Resting: nothing to draw until the first beat of the next move.
  place.resting = true;
  // Takes the last beat strictly before the move ends: starting at 0 with 4 poses a second and
  // moving for 1 second, that is 0.75. The max absorbs a result a hair below zero.
  place.inCycle = std::max(0.0, (std::ceil((cycleStart + moving) * rate - 1e-6) - 1) / rate - cycleStart);
  world.WakeAt(std::ceil((cycleStart + cycle) * rate - 1e-6) / rate);
  return place;
}

}  // namespace

// Each call books a single wake, so the caller has to ask again whenever it draws or the loop
// stops being woken.
double PosedLoopTime(World& world, double start, double posesPerSecond, double moving, double resting) {
  const PosedPlace place = FindPosedPlace(world, start, posesPerSecond, moving, resting);
  return place.started && !place.resting ? place.inCycle : 0;
}

double PosedTravelTime(World& world, double start, double posesPerSecond, double moving, double resting) {
  const PosedPlace place = FindPosedPlace(world, start, posesPerSecond, moving, resting);
  // Whole moves count without their rests. With 4 poses a second, moving 1 and resting 2, time 2
  // gives 0.75 and time 3 gives 1, so motion resumes by one ordinary pose step.
  return place.started ? place.cycles * moving + place.inCycle : 0;
}

std::shared_ptr<AnimationClip> AnimationClip::Frames(std::string name, std::vector<Sprite> frames, float fps,
                                                     bool loop) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->loop = loop;
  // Four frames at 8 fps make a 0.5 second clip; an fps of 0 or less falls back to 0.1 seconds a
  // frame.
  float step = fps > 0 ? 1 / fps : 0.1f;
  clip->length = step * static_cast<float>(std::max<size_t>(1, frames.size()));
  AnimationTrack track;
  track.property = AnimatedProperty::SpriteFrame;
  for (size_t i = 0; i < frames.size(); ++i) {
    float inf = std::numeric_limits<float>::infinity();
    // Infinite tangents make the curve stepped, so it holds each frame number until the next key.
    track.curve.AddKey({static_cast<float>(i) * step, static_cast<float>(i), inf, inf});
  }
  track.frames = std::move(frames);
  clip->tracks.push_back(std::move(track));
  return clip;
}

AnimatorState& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                            std::string next) {
  // The first state added becomes the default unless one was already set. This has to read `name`
  // before it is moved from below.
  if (defaultState.empty()) defaultState = name;
  states_.push_back({std::move(name), std::move(clip), 1, std::move(next)});
  // The reference points into a vector, as do the pointers animators keep, so adding another state
  // may invalidate both. Finish building the controller before it is played.
  return states_.back();
}

// Order of adding is priority: Step takes the first transition that fits.
void AnimatorController::AddTransition(std::string from, std::string trigger, std::string to) {
  transitions_.push_back({std::move(from), std::move(trigger), std::move(to)});
}

const AnimatorState* AnimatorController::FindState(const std::string& name) const {
  for (const auto& s : states_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

float Animator::normalizedTime() const {
  if (!state_ || !state_->clip || state_->clip->length <= 0) return 0;
  // Can exceed 1, because the clock of a clip that does not loop runs on past its end: a 0.5
  // second clip reads 2 after one second.
  return time_ / state_->clip->length;
}

bool Animator::Play(const std::string& name, float normalizedTime) {
  if (!controller) return false;
  const AnimatorState* s = controller->FindState(name);
  if (!s) return false;
  float len = s->clip ? s->clip->length : 0;
  Enter(*s, normalizedTime * len);
  return true;
}

// The event goes out last, so handlers see the new state's name and first pose already in place.
void Animator::Enter(const AnimatorState& state, float time) {
  state_ = &state;
  current_ = state.name;
  time_ = time;
  Apply(state, time_);
  onStateEntered.Invoke(current_);
}

void Animator::Start() {
  // A state chosen through Play before Start is kept.
  if (!state_ && controller && !controller->defaultState.empty()) Play(controller->defaultState);
}

void Animator::Update() {
  Step((useUnscaledTime ? world().time.unscaledDeltaTime : world().time.deltaTime) * speed);
}

void Animator::Step(float dt) {
  if (!controller) return;
  // Covers a controller assigned after Start ran.
  if (!state_ && !controller->defaultState.empty()) Play(controller->defaultState);
  // Transitions by trigger: the first one that matches the current state (or any) wins.
  for (const auto& t : controller->transitions()) {
    if (!t.from.empty() && t.from != current_) continue;
    if (!triggers_.count(t.trigger)) continue;
    // A trigger is used up only if its target state exists. The new state starts at 0 and this
    // step's dt is dropped, so one step takes at most one triggered transition.
    if (const AnimatorState* to = controller->FindState(t.to)) {
      triggers_.erase(t.trigger);
      Enter(*to, 0);
      return;
    }
  }
  if (!state_) return;
  time_ += dt * state_->speed;
  const AnimationClip* clip = state_->clip.get();
  float len = clip ? clip->length : 0;
  if (clip && clip->loop && len > 0) {
    time_ = std::fmod(time_, len);
    // Rounds down to the pose grid while time_ keeps the exact time: 0.9 at 4 poses a second shows
    // 0.75.
    float posed = clip->sampleRate > 0 ? std::floor(time_ * clip->sampleRate) / clip->sampleRate : time_;
    Apply(*state_, posed);
    // The next pose that looks different is due when this clip's time reaches it, at the
    // rate its time runs.
    const float rate = speed * state_->speed * (useUnscaledTime ? 1 : world().time.timeScale);
    // A stopped or backward clock books no wake, which also keeps the division below from meeting
    // a zero rate.
    if (clip->sampleRate > 0 && rate > 0) {
      // The look-ahead may evaluate thousands of poses, so its result is kept until the clip or
      // the pose changes.
      if (clip != lookedClip_ || posed != lookedPose_) {  // a new pose: look ahead once
        lookedClip_ = clip;
        lookedPose_ = posed;
        nextPose_ = clip->NextDifferentPose(posed);
      }
      // Converts clip time to clock time: a pose due at 2.0 with the clip at 1.8 and a rate of 2
      // is 0.1 seconds away.
      if (std::isfinite(nextPose_)) world().WakeAt(world().time.unscaledTime + (nextPose_ - time_) / rate);
    }
    return;
  }
  Apply(*state_, std::min(time_, len));
  // Without a clip the length is 0, so such a state moves to its `next` on the first step that
  // reaches here. Time left over past the end is not carried into the new state.
  if (time_ >= len && !state_->next.empty()) {
    if (const AnimatorState* next = controller->FindState(state_->next)) Enter(*next, 0);
  }
}

void Animator::Apply(const AnimatorState& state, float time) {
  if (!state.clip) return;
  for (const AnimationTrack& track : state.clip->tracks) {
    Transform* t = track.path.empty() ? &transform() : transform().Find(track.path);
    if (!t) continue;  // a missing part of the picture only skips its own track
    float v = track.curve.Evaluate(time);
    GameObject& o = t->gameObject();
    switch (track.property) {
      case AnimatedProperty::PositionX: t->localPosition.x = v; break;
      case AnimatedProperty::PositionY: t->localPosition.y = v; break;
      case AnimatedProperty::Scale: t->localScale = {v, v, t->localScale.z}; break;
      case AnimatedProperty::ScaleX: t->localScale.x = v; break;
      case AnimatedProperty::ScaleY: t->localScale.y = v; break;
      case AnimatedProperty::Rotation: t->localRotation = v; break;
      case AnimatedProperty::Alpha:
        // Only the first component found is faded, and a CanvasGroup is preferred to the object's
        // own Graphic.
        if (auto* sr = o.GetComponent<SpriteRenderer>()) sr->color.a = v;
        else if (auto* g = o.GetComponent<CanvasGroup>()) g->alpha = v;
        else if (auto* gr = o.GetComponent<Graphic>()) gr->color.a = v;
        break;
      case AnimatedProperty::SpriteFrame: {
        // An empty list must leave here, since the clamp below would get an upper bound of -1.
        // Otherwise values out of range show the first or last frame: 5 with four frames picks
        // index 3.
        if (track.frames.empty()) break;
        auto i = static_cast<size_t>(std::clamp(static_cast<int>(std::floor(v + 1e-4f)), 0,
                                                static_cast<int>(track.frames.size()) - 1));
        if (auto* sr = o.GetComponent<SpriteRenderer>()) sr->sprite = track.frames[i];
        else if (auto* img = o.GetComponent<Image>()) img->sprite = track.frames[i];
        break;
      }
    }
  }
}

}  // namespace bg
