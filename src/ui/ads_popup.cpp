/*
 * Keeps the slot row and the timer in step with what DailyAdReward stores; the slots only mirror
 * that state. Opening, a new day and a paid-out video all go through OnOpenPanel, which redraws
 * the row. A tap on a slot records its index in RewardSystem, then AdManager shows the video, and
 * the reward event comes back through CollectReward. Once every slot is collected, StartCountdown
 * hands the timer to Update, which calls RefreshTimer until the wait is over.
 */
#include "ui/ads_popup.h"

#include "economy/ad_manager.h"
#include "economy/daily_ad_reward.h"
#include "economy/events.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"

namespace bg {

namespace {

constexpr const char* kNotLoaded = "Ad could not Load.\nPlease try again later.";

}  // namespace

void AlertAdNotLoaded(BaseScreen* screen) {
  if (!screen) return;
  // The popup does not exist yet when OpenPopup returns, so the text is set from the callback.
  screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [](AlertPopup& alert) { alert.SetText(kNotLoaded); });
}

// ------------------------------------------------------------------------------- slot

void CoinReward::Show(bool locked, bool collected, bool buttonEnabled) {
  isLocked = locked;
  isCollected = collected;
  if (AnimatedButton* b = adButton.get()) {
    b->Interactable = buttonEnabled;
    b->gameObject().SetActive(!collected);
  }
  if (GameObject* c = claimedButton.get()) c->SetActive(collected);
  if (GameObject* l = lockMark.get()) l->SetActive(locked);
}

// ------------------------------------------------------------------------------- popup

void AdsPopup::Start() {
  Popup::Start();
  OnOpenPanel();
}

// The reward handler captures a bare this, so the connection must end with the popup.
void AdsPopup::OnDestroy() { rewardConnection_.Disconnect(); }

bool AdsPopup::IsDayChanged() const { return DailyAdReward::IsDayChanged(); }

void AdsPopup::OnOpenPanel() {
  // Set before either branch, or RefreshForNewDay would keep seeing an old day and redraw on every
  // Update.
  shownDay_ = DailyAdReward::TodayMidnight();
  if (IsDayChanged()) {
    ResetRewardDetails();
  } else {
    SetRewards();
  }
}

void AdsPopup::ResetRewardDetails() {
  if (Text* t = timerText.get()) t->text = std::string(kRewardReadyText);
  DailyAdReward::ResetDay();
  for (int i = 0; i < slotCount(); ++i) {
    if (CoinReward* slot = rewardList[i].get()) {
      slot->index = i;
      slot->Show(/*locked=*/i != 0, false, /*buttonEnabled=*/i == 0);
    }
  }
  countdown_ = false;
}

void AdsPopup::SetRewards() {
  // With four slots and n = 2, slots 0 and 1 show collected, slot 2 is open and slot 3 locked; n =
  // 4 leaves none open and starts the countdown.
  const int n = DailyAdReward::CollectedCount(slotCount());
  for (int i = 0; i < slotCount(); ++i) {
    CoinReward* slot = rewardList[i].get();
    if (!slot) continue;
    slot->index = i;
    if (i < n) slot->Show(false, true, false);
    else if (i == n) slot->Show(false, false, true);
    else slot->Show(true, false, false);
  }
  if (n < slotCount()) {
    // A slot is open: nothing to wait for.
    countdown_ = false;
    if (Text* t = timerText.get()) t->text = std::string(kRewardReadyText);
    return;
  }
  StartCountdown();
}

bool AdsPopup::RefreshForNewDay() {
  if (DailyAdReward::TodayMidnight() == shownDay_) return false;
  OnOpenPanel();
  return true;
}

void AdsPopup::WatchAdButtonClicked(int index) {
  if (index < 0 || index >= slotCount()) return;
  // Past midnight the row starts again before any video is offered; only the open slot plays.
  if (RefreshForNewDay()) return;
  // While the day counts as changed only slot 0 passes, whatever the stored count; otherwise, with
  // 2 collected, only index 2 does. A full row has no match, since index 4 was turned away above.
  if (index != (IsDayChanged() ? 0 : DailyAdReward::CollectedCount(slotCount()))) return;
  // Stored before the video starts, so the index is in place when the reward is given.
  if (RewardSystem* rewards = RewardSystem::Instance) rewards->adRewardPopupIndex = index;
  if (AdManager* ads = AdManager::Instance()) {
    ads->SetRewardNumber(5);
    ads->ShowVideoAd();
  }
  // The reward system gives the slot's prize and marks it in one write, whether or not the
  // popup is still open; the popup only shows it.
  if (!rewardConnection_.connected() && Events::Instance) {
    rewardConnection_ = Events::Instance->onAdSequenceReward.Connect([this] { CollectReward(); });
  }
}

void AdsPopup::CollectReward() {
  rewardConnection_.Disconnect();
  OnOpenPanel();
}

void AdsPopup::UnlockNextDailyReward(int index) {
  if (index >= slotCount()) {
    SetNextRewardAvailable();
    return;
  }
  if (CoinReward* slot = rewardList[index].get()) slot->Show(false, false, true);
}

void AdsPopup::SetNextRewardAvailable() {
  // "NextDailyReward" was written with the last slot's collection, in the same write.
  StartCountdown();
}

void AdsPopup::StartCountdown() {
  countdown_ = true;
  // No real second equals -1, so RefreshTimer writes the text at once.
  shownSecond_ = -1;
  RefreshTimer();
}

void AdsPopup::Update() {
  RefreshForNewDay();
  if (countdown_) RefreshTimer();
  // Read again because RefreshTimer clears the flag when the wait ends.
  if (countdown_) {
    WakeForNextWallSecond(world());
  } else {
    // Resting: the next change is the day's.
    const DateTime now = Clock::Current().Now();
    // At 23:59:50 this is 86400 - 86390 = 10 seconds ahead; the extra 0.01 puts the wake just past
    // midnight, where RefreshForNewDay sees the new date.
    world().WakeAt(world().time.unscaledTime + (86400 - now.TimeOfDay().TotalSeconds()) + 0.01);
  }
}

void AdsPopup::RefreshTimer() {
  // Follows the wall clock; the text changes once a second.
  const int64_t second = Clock::Current().UtcNow().Ticks() / TimeSpan::TicksPerSecond;
  if (second == shownSecond_) return;
  shownSecond_ = second;
  // Must run before IsDailyReward is read below, because it sets that flag.
  const std::string text = GetRemainTime();
  if (Text* t = timerText.get()) t->text = text;
  if (IsDailyReward) {
    countdown_ = false;
    StopAllRoutines();
  }
}

// A positive wait gives the countdown text and clears IsDailyReward; a wait of zero or less gives
// the ready text and sets it. With no wait at all the ready text comes back and the flag stays as
// it was.
std::string AdsPopup::GetRemainTime() {
  auto wait = DailyAdReward::RemainingWait();
  if (wait && *wait > TimeSpan()) {
    IsDailyReward = false;
    remainTime = *wait;
    return GetTimeFormat();
  }
  if (wait) IsDailyReward = true;
  return std::string(kRewardReadyText);
}

std::string AdsPopup::GetTimeFormat() const { return DailyAdReward::ComeBackText(remainTime); }

void AdsPopup::OnRegularAdButtonClicked() {
  const bool loaded = AdManager::RewardedAdLoaded();
  if (AnimatedButton* b = regularAdButton.get()) {
    b->Interactable = false;
    StartRoutine(EnableRegularButtonLater());
  }
  if (loaded) {
    AdManager* ads = AdManager::Instance();
    ads->SetRewardNumber(1);
    ads->ShowVideoAd();
    return;
  }
  GameObject* levelScreen = world().Find(kLevelScreenObject);
  BaseScreen* screen = levelScreen ? levelScreen->GetComponent<BaseScreen>() : nullptr;
  // Falls back to the popup's own screen when the level map's is not found.
  AlertAdNotLoaded(screen ? screen : ParentScreen.get());
}

Routine AdsPopup::EnableRegularButtonLater() {
  co_await Wait(kRegularButtonPause);
  if (AnimatedButton* b = regularAdButton.get()) b->Interactable = true;
}

// ------------------------------------------------------------------------------- map button

void RewardedAdButton::GetRef(BaseScreen* screen) { levelScreen = Ref<BaseScreen>(screen); }

void RewardedAdButton::OnAdButtonClicked() {
  if (AdManager::RewardedAdLoaded()) {
    AdManager* ads = AdManager::Instance();
    ads->SetRewardNumber(1);
    ads->ShowVideoAd();
    return;
  }
  // Needs GetRef to have been called first; with no screen set, no alert opens.
  AlertAdNotLoaded(levelScreen.get());
}

}  // namespace bg
