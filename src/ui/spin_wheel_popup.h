#pragma once
// The map's prize wheel. SpinWheelHandler sits on the map's wheel button: it sets up the free
// spin on a first run, shows the marker while a spin is there and takes hours off the wait when
// a rewarded video (number 4) pays out. SpinWheelPopup ("Popups/SpinWheelPopup") is the wheel
// itself: its countdown, the spin and ad buttons, the spin, and the prize that flies to the
// coin counter or the shop.

#include <vector>

#include "economy/spin_wheel.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class World;
class Transform;

class SpinWheelHandler : public Component {
 public:
  ObjRef indicator;  // the marker on the map button
  // The wait changed (a spin, a rewarded video); an open wheel shows it again.
  Signal<> TimerChanged;

  static SpinWheelHandler* Find(World& world);
  void ReduceTimer();
  void SetNextSpinAvailableTime();
  void RefreshIndicator();

 protected:
  void Start() override;
  void Update() override;

 private:
  void ConnectAds();
  Connection adReward_;
  int64_t shownSecond_ = -1;
};

class SpinWheelPopup : public Popup {
 public:
  SpinWheelContent content;
  ObjRef spinwheel;  // the rotating wheel
  std::vector<Ref<Image>> rewardSprites;
  std::vector<Ref<Text>> counts;
  Ref<Text> TimerText, noteText;
  Ref<AnimatedButton> SpinButton, AdButton;
  ObjRef rewardImage, paritcle;
  Vec2 coinEndPosition, shopEndPosition;  // where the prize flies, in the popup's space
  std::string spinAvailableText = "Your free spin is ready!";
  std::string spinNotAvailableText = "Next free spin in";
  Random random{0x5b1d7ee1ULL};

  int rewardNumber = 0;
  float angle = 0;
  bool isBooster = false;
  bool isSpin = false;

  static constexpr float kAdButtonGuard = 4;
  static constexpr Vec3 kImageScale{1.3f, 1.3f, 1};

  void OnStartSpinButtonClicked();
  void OnCloseButtonClicked();
  void ReduceTimerButtonClicled();
  void SetSpriteAndAmount();
  void SetRandomSpinVeriation();
  void CalculateProbabilityForRandomReward();
  // The wheel's state: spin button or ad button, the note; after opening and every change of
  // the wait.
  void StartHandler();

  bool isSpinning() const { return spinning_; }
  bool isAnimatingPrize() const { return animating_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine Spin();
  // The segment the draw chose, of the set on the wheel (content must hold a set).
  const SpinReward& DrawnSegment() const;
  // A spin still turning gives its pending prize now (the popup closes or goes with its scene).
  void PayIfTurning();
  Routine RewardMoveAnimation(Vec2 target);
  Routine ButtonGuard();
  void RefreshTimer();
  void SetRewardImageAndNextSpinRewards();

  Connection timerChanged_;
  bool spinning_ = false, animating_ = false, guarding_ = false, countdown_ = false;
  int64_t shownSecond_ = -1;
};

void RegisterSpinWheelPopupTemplate();
// The red "!" a map feature button carries while something waits there (hidden at first).
GameObject& BuildReadyMarker(World& world, GameObject& button);
// The handler and its marker on the map's wheel button.
SpinWheelHandler& AttachSpinWheelHandler(World& world, GameObject& button);

}  // namespace bg
