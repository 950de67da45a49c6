/*
 * Runs the daily row of ad slots, its countdown and the plain ad buttons. Opening the popup either
 * resets the row for a new day or redraws it from the count kept by DailyAdReward. A slot's click
 * leaves its index in RewardSystem, asks AdManager for a video and keeps one process-wide listener
 * for the reward. The reward then records the slot and opens the next one, or starts the countdown
 * after the last.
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

// The slot being watched waits for its reward here, not in the popup: a reward that arrives
// after the popup has gone is still recorded for its slot (and never a second time).
struct PendingSlot {
  Connection connection;
  Ref<AdsPopup> popup;
  // Copied from the popup, because recording needs the row's length even when the popup no longer
  // exists.
  int slots = 0;
};
PendingSlot& Pending() {
  static PendingSlot pending;
  return pending;
}

}  // namespace

void AlertAdNotLoaded(BaseScreen* screen) {
  if (!screen) return;
  screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [](AlertPopup& alert) { alert.SetText(kNotLoaded); });
}

// ------------------------------------------------------------------------------- slot

void CoinReward::Show(bool locked, bool collected, bool buttonEnabled) {
  isLocked = locked;
  isCollected = collected;
  // A collected slot hides its button and shows the claimed mark instead; a locked one keeps the
  // button visible but not clickable. Parts that are not set are skipped.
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

bool AdsPopup::IsDayChanged() const { return DailyAdReward::IsDayChanged(); }

void AdsPopup::OnOpenPanel() {
  if (IsDayChanged()) {
    ResetRewardDetails();
  } else {
    SetRewards();
  }
}

void AdsPopup::ResetRewardDetails() {
  if (Text* t = timerText.get()) t->text = "Come back in 00:00:00";
  // The stored day is reset along with the row, so the slots drawn below match what is recorded.
  DailyAdReward::ResetDay();
  for (int i = 0; i < slotCount(); ++i) {
    if (CoinReward* slot = rewardList[i].get()) {
      slot->index = i;
      slot->Show(/*locked=*/i != 0, false, /*buttonEnabled=*/i == 0);
    }
  }
  // Stops Update from writing over the zero text set above.
  countdown_ = false;
}

void AdsPopup::SetRewards() {
  // Slots are collected from the left, so the count alone gives every state. With four slots and a
  // count of 2, slots 0 and 1 are collected, 2 is open and 3 is locked; with a count of 4 all are
  // collected.
  const int n = DailyAdReward::CollectedCount(slotCount());
  for (int i = 0; i < slotCount(); ++i) {
    CoinReward* slot = rewardList[i].get();
    if (!slot) continue;
    slot->index = i;
    if (i < n) slot->Show(false, true, false);
    else if (i == n) slot->Show(false, false, true);
    else slot->Show(true, false, false);
  }
  StartCountdown();
}

void AdsPopup::WatchAdButtonClicked(int index) {
  if (index < 0 || index >= slotCount()) return;
  // The reward signal carries no slot, so the index waits here for CollectReward or the listener
  // to read it.
  if (RewardSystem* rewards = RewardSystem::Instance) rewards->adRewardPopupIndex = index;
  if (AdManager* ads = AdManager::Instance()) {
    ads->SetRewardNumber(5);
    ads->ShowVideoAd();
  }
  PendingSlot& pending = Pending();
  pending.popup = Ref<AdsPopup>(this);
  pending.slots = slotCount();
  // At most one listener exists. A further click while it waits only replaces the popup, the
  // length and the index it will use, so one reward is not handled twice.
  if (!pending.connection.connected() && Events::Instance) {
    pending.connection = Events::Instance->onAdSequenceReward.Connect([] {
      PendingSlot& p = Pending();
      if (AdsPopup* popup = p.popup.get()) {
        // CollectReward drops the connection itself, so nothing is left to do here.
        popup->CollectReward();
        return;
      }
      // The popup is gone: the slot is still recorded.
      const RewardSystem* rewards = RewardSystem::Instance;
      DailyAdReward::RecordCollected(rewards ? rewards->adRewardPopupIndex : 0, p.slots);
      p.connection.Disconnect();
    });
  }
}

void AdsPopup::CollectReward() {
  // Dropped before the checks, so that every early return below also ends the wait for this
  // reward.
  Pending().connection.Disconnect();
  const RewardSystem* rewards = RewardSystem::Instance;
  const int index = rewards ? rewards->adRewardPopupIndex : 0;
  if (index < 0 || index >= slotCount()) return;
  // When the slot is not recorded, the row stays as it was and no further slot opens.
  if (!DailyAdReward::RecordCollected(index, slotCount())) return;
  if (CoinReward* slot = rewardList[index].get()) slot->Show(false, true, false);
  UnlockNextDailyReward(index + 1);
}

void AdsPopup::UnlockNextDailyReward(int index) {
  // The index is one past the slot just collected: in a row of four, collecting slot 3 passes 4,
  // and the countdown starts instead.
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
  // No clock reading matches -1, so the refresh below sets the text at once.
  shownSecond_ = -1;
  RefreshTimer();
}

void AdsPopup::Update() {
  if (!countdown_) return;
  RefreshTimer();
  // Asked again because RefreshTimer may just have ended the countdown; otherwise the next change
  // of second needs another Update.
  if (countdown_) WakeForNextWallSecond(world());
}

void AdsPopup::RefreshTimer() {
  // Follows the wall clock; the text changes once a second.
  const int64_t second = Clock::Current().UtcNow().Ticks() / TimeSpan::TicksPerSecond;
  if (second == shownSecond_) return;
  shownSecond_ = second;
  const std::string text = GetRemainTime();
  if (Text* t = timerText.get()) t->text = text;
  if (IsDailyReward) {
    countdown_ = false;
    StopAllRoutines();
  }
}

std::string AdsPopup::GetRemainTime() {
  // Three outcomes: time left gives its text and clears IsDailyReward; a wait that has run out
  // sets it, which makes RefreshTimer stop; no wait at all shows zeros and leaves the flag alone.
  auto wait = DailyAdReward::RemainingWait();
  if (wait && *wait > TimeSpan()) {
    IsDailyReward = false;
    remainTime = *wait;
    return GetTimeFormat();
  }
  if (wait) IsDailyReward = true;
  return "Come back in 00:00:00";
}

std::string AdsPopup::GetTimeFormat() const { return DailyAdReward::ComeBackText(remainTime); }

void AdsPopup::OnRegularAdButtonClicked() {
  const bool loaded = AdManager::RewardedAdLoaded();
  // The button goes off for kRegularButtonPause seconds whether or not a video is loaded, so quick
  // repeated clicks open neither a second video nor a second alert.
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
  // The alert opens on the level screen when there is one, else on the screen that holds this
  // popup.
  GameObject* levelScreen = world().Find(kLevelScreenObject);
  BaseScreen* screen = levelScreen ? levelScreen->GetComponent<BaseScreen>() : nullptr;
  AlertAdNotLoaded(screen ? screen : ParentScreen.get());
}

Routine AdsPopup::EnableRegularButtonLater() {
  co_await Wait(kRegularButtonPause);
  // Looked up again after the wait, as the button may have gone in the meantime.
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
  AlertAdNotLoaded(levelScreen.get());
}

}  // namespace bg
