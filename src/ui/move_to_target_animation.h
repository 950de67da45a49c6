#pragma once
// The reward flight: a run launches a number of small objects (coins, stars, boosters) one after
// another from a start object to a target object along two designer curves, which may overshoot
// the target before settling. Each object flies on its own once launched, towards where the
// target is in that frame, and goes away a moment after it arrives; runs may overlap.
//
// Start and target are UI objects (anywhere on screen; they need not share the animation's
// canvas). The animation's own object is the space the objects fly in: stretch it over the
// screen.
//
// Two flight variants: the first moves x by xMoveCurve and y by yMoveCurve, the second the
// other way round (an arc that bends to the other side) and lingers longer at the end. With
// flipDirection the even objects take the first and the odd ones the second; otherwise all take
// the second.

#include <string_view>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/core/signal.h"
#include "platform/render/animation.h"
#include "platform/render/texture.h"
#include "ui/flight_profiles.h"

namespace bg {

class RectTransform;

// One flying object.
class AnimatedCoin : public Component {
 public:
  // The burst played when the object is launched and when it arrives.
  Sprite blastSprite;
  int blastCount = 8;

  struct Flight {
    Vec2 start;       // in the flight space (the parent's own units)
    ObjRef target;    // read anew every frame; its last place is kept if it goes away
    Vec2 targetPoint; // where the target was at launch
    bool firstVariant = true;
    AnimationCurve xMoveCurve, yMoveCurve;
    float speed = 1;
    bool isScalingAnimation = false;
    Vec3 initialScale{1, 1, 1}, endScale{1, 1, 1};
  };
  // Starts the flight from the current frame.
  void Fly(Flight flight);
  void PlayBlast();

  // Seconds the object stays after it arrived, by variant.
  static constexpr float kFirstVariantLinger = 0.4f;
  static constexpr float kSecondVariantLinger = 0.7f;

  bool flying() const { return flying_; }
  bool arrived() const { return arrived_; }
  bool firstVariant() const { return flight_.firstVariant; }
  float progress() const { return progress_; }
  double launchTime() const { return launchTime_; }
  int blastsPlayed() const { return blasts_; }
  // Called once when the object arrives.
  std::function<void(AnimatedCoin&)> onArrived;

 protected:
  void Update() override;

 private:
  void Place(Vec2 point);
  Flight flight_;
  bool flying_ = false, arrived_ = false, scaling_ = false;
  double launchTime_ = 0;
  float progress_ = 0;
  int blasts_ = 0;
};

class MoveToTargetAnimation : public Component {
 public:
  // Designer settings (ApplyProfile takes them from a flight profile).
  float pauseDelay = 0;
  bool wantToInScale = false;
  ObjRef initialPosRef, endPosRef;
  bool isScalingAnimation = false;
  Vec3 initialScale{1, 1, 1}, endScale{1, 1, 1};
  AnimationCurve xMoveCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  AnimationCurve yMoveCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  float speed = 0.8f;
  float intervalBetweenCoin = 0.1f;
  bool flipDirection = false;
  // Builds one flying object under the given parent, anchored at the parent's centre; it is
  // given an AnimatedCoin when it has none. A coin picture when empty.
  TemplateBuilder coinObject;
  Vec2 coinSize{44, 44};
  // Goes away by itself once a run has ended and its last object has gone.
  bool destroyWhenDone = false;

  // Set by every run.
  int spawnHowManyObjects = 0;
  ObjRef initialPos, endPos;

  // No run launches more objects than this.
  static constexpr int kMaxObjects = 40;

  void ApplyProfile(const FlightProfile& profile);

  // A run from initialPosRef to endPosRef, from initialPosRef to `end`, or from `init` to `end`.
  void StartAnimation(int spawnNumberOfObject);
  void StartAnimation(GameObject& end, int spawnNumberOfObject);
  void StartAnimation(GameObject& init, GameObject& end, int spawnNumberOfObject);

  // Each launch (the object and its index in its run) and each arrival.
  Signal<AnimatedCoin&, int> CoinLaunched;
  Signal<AnimatedCoin&> CoinArrived;

  int runsUnderWay() const { return runs_; }

 private:
  Routine Run(ObjRef init, ObjRef end, int count);
  AnimatedCoin* MakeCoin();
  int runs_ = 0;
};

// A template of one flying picture (with a soft glow behind it when asked), for coinObject.
TemplateBuilder FlyingPicture(const Sprite& sprite, Vec2 size, bool glow = false);

// A point of a UI object (its box's centre) in the own units of `space` (relative to its box's
// centre).
Vec2 FlightPoint(GameObject& object, RectTransform& space);

// The helper the screens call: flies `count` pictures from the UI object `from` to the UI object
// `to`, over everything on the canvas of `to`, along the named flight profile. Returns the run's
// animation (its CoinArrived tells each arrival, to bump a counter); it goes away by itself.
// Null when `to` is on no canvas.
MoveToTargetAnimation* FlyRewards(GameObject& from, GameObject& to, int count, std::string_view profile,
                                  const Sprite& sprite, Vec2 size = {44, 44});
// Coins to a coin counter ("coins" profile).
MoveToTargetAnimation* FlyCoins(GameObject& from, GameObject& to, int count);
// Boosters to the shop ("boosters" profile), in the kind's picture.
MoveToTargetAnimation* FlyBoosters(GameObject& from, GameObject& to, PurchasableBoosterBubbleType type, int count);

}  // namespace bg
