#pragma once
// The daily ad reward popup ("Popups/AdsPopup"): a row of slots, each unlocked by watching one
// rewarded video, collected left to right with no wait in between; after the last one the
// timer counts down to midnight. A new day starts the row again, at the next opening or, for a
// popup left open, at midnight itself, before any further video is offered.
// A separate plain button gives 25 coins for one video. RewardedAdButton is the level map's own
// button of that kind.

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class BaseScreen;
class Transform;
class World;

// One slot of the row. The prize is fixed by its position (25 coins, 30 coins, a colour bomb,
// a circle bomb); the display fields only show it.
class CoinReward : public Component {
 public:
  int index = 0;
  bool isLocked = true;
  bool isCollected = false;
  Ref<AnimatedButton> adButton;
  ObjRef claimedButton;  // the mark on a collected slot
  ObjRef lockMark;       // shown while locked
  bool isBooster = false;
  int rewardCoin = 0;

  // Shows the state on the slot (button, marks, a dimmed look while locked).
  void Show(bool locked, bool collected, bool buttonEnabled);
};

class AdsPopup : public Popup {
 public:
  std::vector<Ref<CoinReward>> rewardList;
  Ref<Text> timerText;
  bool IsDailyReward = false;
  TimeSpan remainTime;
  Ref<AnimatedButton> regularAdButton;

  static constexpr float kRegularButtonPause = 4;
  // The timer's text while a slot is open (the countdown shows only after the day's last one).
  static constexpr std::string_view kRewardReadyText = "Your next reward is ready!";

  void OnOpenPanel();
  bool IsDayChanged() const;
  void ResetRewardDetails();
  void SetRewards();
  void WatchAdButtonClicked(int index);
  void CollectReward();
  void UnlockNextDailyReward(int index);
  void SetNextRewardAvailable();
  std::string GetRemainTime();
  std::string GetTimeFormat() const;
  void OnRegularAdButtonClicked();
  void ClosedPopup() { Close(); }
  // Shown again from the stored state when the day has changed since it was shown; true then.
  bool RefreshForNewDay();

  bool isRunningCountdown() const { return countdown_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void StartCountdown();
  void RefreshTimer();
  Routine EnableRegularButtonLater();
  int slotCount() const { return static_cast<int>(rewardList.size()); }

  bool countdown_ = false;
  int64_t shownSecond_ = -1;
  DateTime shownDay_;  // the midnight that began the day the row shows
  Connection rewardConnection_;
};

// The level map's watch-an-ad-for-coins button.
class RewardedAdButton : public Component {
 public:
  // The level map's screen, where the alert opens.
  Ref<BaseScreen> levelScreen;
  void GetRef(BaseScreen* screen);
  void OnAdButtonClicked();
};

// The alert both buttons show when no video is loaded, opened on `screen` (none without one).
void AlertAdNotLoaded(BaseScreen* screen);

}  // namespace bg

namespace bg {
// Registers "Popups/AdsPopup".
void RegisterAdsPopupTemplate();
// The watch-an-ad-for-coins button of the level map, anchored in `parent`.
RewardedAdButton& BuildRewardedAdButton(World& world, Transform* parent, Vec2 anchor, Vec2 position);
}  // namespace bg
