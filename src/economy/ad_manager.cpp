/*
 * Keeps one interstitial and one rewarded video requested ahead of time, and asks for a new object
 * once the old one has closed. The ads report back through signals, whose handlers grant prizes,
 * emit reports and start the next load. A caller sets rewardNumber before ShowVideoAd, and it must
 * stay unchanged until the video closes, because both the reward and the close read it. A failed
 * interstitial is retried after a pause, a failed video is not. Replaced ads wait in retired_,
 * since the replacing often happens inside their own callbacks.
 */
#include "economy/ad_manager.h"

#include "economy/reward_system.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {
constexpr size_t kMaxIdBytes = 256;
}

AdUnitSettings AdUnitSettings::Load() {
  AdUnitSettings s;
  auto text = ReadContentText("AdSettings");
  std::string error;
  auto json = text ? ParseJson(*text, &error) : std::nullopt;
  // All failures end here: no text, text that does not parse, or JSON that is not an object. The
  // settings returned have loaded false, which also keeps Start from warning about the ids a
  // second time.
  if (!json || !json->is_object()) {
    Log::Error("content/adsettings.json is missing or broken" + (error.empty() ? "" : ": " + error) +
               "; no advertisement can be loaded");
    return s;
  }
  s.loaded = true;
  // Without the key the test ids are used; production ids need an explicit true.
  s.isRelease = JsonBool(*json, "isRelease").value_or(false);
  // An id for which no string comes back keeps its field empty.
  auto id = [&](std::string_view name, std::string& out) {
    if (auto v = JsonStringAtMost(*json, name, kMaxIdBytes)) out = *v;
  };
  id("interstitialAdUnitId", s.interstitialAdUnitId);
  id("videoAdUnitId", s.videoAdUnitId);
  id("test_interstitialAdUnitId", s.test_interstitialAdUnitId);
  id("test_videoAdUnitId", s.test_videoAdUnitId);
  return s;
}

// The first manager to wake stays the shared instance. A later one does not replace it, and
// OnDestroy clears the pointer only if it is its own.
void AdManager::Awake() {
  if (!instance_) instance_ = this;
}

void AdManager::OnDestroy() {
  // Handlers are disconnected first so that destroying the ads cannot call back into this object;
  // the provider that created the ads goes last.
  RemoveInterstitialAd();
  RemoveVideoAdEvents();
  if (instance_ == this) instance_ = nullptr;
  interstitial.reset();
  rewardedAd.reset();
  retired_.clear();
  Provider.reset();
}

void AdManager::Start() {
  if (!Provider) {
    Log::Error("advertisements: no ad network was given; no advertisement is shown");
    return;
  }
  if (units.loaded && (units.ActiveInterstitialId().empty() || units.ActiveVideoId().empty())) {
    Log::Warning(std::string("advertisements: the ") + (units.isRelease ? "production" : "test") +
                 " ad unit ids are not set in content/adsettings.json");
  }
  LoadInterstitialFirstTime();
  RequestVideoAd();
}

void AdManager::Update() {
  // Cleared before Poll runs, so an ad retired during this frame's Poll survives until the next
  // Update, when its callback has returned.
  retired_.clear();
  if (interstitialRetryDue_ && Clock::Current().UtcNow() >= interstitialRetryAt_) {
    // Lowered before the load: a load that fails at once raises the flag again, and lowering it
    // afterwards would lose that retry.
    interstitialRetryDue_ = false;
    LoadInterstititalAd();
  }
  if (Provider) Provider->Poll();
}

void AdManager::Retire(std::unique_ptr<AdObject> ad) {
  if (ad) retired_.push_back(std::move(ad));
}

// ------------------------------------------------------------------------------- interstitials

void AdManager::LoadInterstitialFirstTime() {
  Retire(std::move(interstitial));
  interstitial = Provider->Create(AdKind::Interstitial, units.ActiveInterstitialId());
  // Connected before Load, so that a failure reported from within Load is heard.
  AdInterstitilalAd();
  interstitial->Load();
}

void AdManager::AdInterstitilalAd() {
  // Every interstitial carries the handlers; a failed load is tried again after a pause, not
  // at once.
  interstitialEvents_.clear();
  if (!interstitial) return;
  interstitialEvents_.push_back(interstitial->FailedToLoad.Connect([this](const std::string& r) { HandleOnAdFailedToLoad(r); }));
  interstitialEvents_.push_back(interstitial->Closed.Connect([this] { HandleOnAdClosed(); }));
}

void AdManager::RemoveInterstitialAd() { interstitialEvents_.clear(); }

void AdManager::LoadInterstititalAd() {
  if (!Provider) return;
  // A loaded interstitial is kept; one still loading or failed is replaced.
  if (interstitial && interstitial->IsLoaded()) return;
  interstitialRetryDue_ = false;
  Retire(std::move(interstitial));
  interstitial = Provider->Create(AdKind::Interstitial, units.ActiveInterstitialId());
  AdInterstitilalAd();
  interstitial->Load();
}

void AdManager::ShowInterstitialAd() {
  if (interstitial && interstitial->IsLoaded()) {
    Reported.Emit(AdReport::ShowInterstitialAd);
    interstitial->Show();
    return;
  }
  Reported.Emit(AdReport::FailToShowInterstitialAd);
  // Nothing is shown for this call, even if the load succeeds soon after; the new ad serves a
  // later call.
  LoadInterstititalAd();
}

void AdManager::HandleOnAdFailedToLoad(const std::string& reason) {
  Log::Warning("advertisements: an interstitial did not load (" + reason.substr(0, 200) + "); trying again in " +
               std::to_string(static_cast<int>(interstitialRetrySeconds)) + " s");
  Reported.Emit(AdReport::InterstitialFailedShow);
  interstitialRetryDue_ = true;
  // Only the time is noted; Update does the retry. With 30 seconds, a failure at 12:00:00 is
  // retried in the first Update from 12:00:30 on.
  interstitialRetryAt_ = Clock::Current().UtcNow().AddSeconds(interstitialRetrySeconds);
}

void AdManager::HandleOnAdClosed() {
  Reported.Emit(AdReport::InterstitialShown);
  // Relies on a closed interstitial no longer counting as loaded; otherwise the call would return
  // early and keep it.
  LoadInterstititalAd();
}

// ------------------------------------------------------------------------------- rewarded videos

void AdManager::RequestVideoAd() {
  if (!Provider) return;
  // The old video is disconnected before the flags are reset, so a late event from it cannot count
  // as one of the new video.
  RemoveVideoAdEvents();
  Retire(std::move(rewardedAd));
  rewardedAd = Provider->Create(AdKind::Rewarded, units.ActiveVideoId());
  videoRewarded_ = false;
  videoClosed_ = false;
  videoEvents_.push_back(rewardedAd->FailedToLoad.Connect([this](const std::string& r) { HandleOnRewardedAdFailedToLoad(r); }));
  videoEvents_.push_back(rewardedAd->RewardEarned.Connect([this] { HandleUserEarnedReward(); }));
  videoEvents_.push_back(rewardedAd->Closed.Connect([this] { HandleRewardedAdClosed(); }));
  rewardedAd->Load();
}

void AdManager::RemoveVideoAdEvents() { videoEvents_.clear(); }

void AdManager::ShowVideoAd() {
  if (IsRewardedAdLoaded()) {
    Reported.Emit(AdReport::ShowVideoAd);
    rewardedAd->Show();
    return;
  }
  Reported.Emit(AdReport::FailToShowVideoAd);
  Log::Error("advertisements: a rewarded video was asked for while none is loaded");
}

void AdManager::HandleOnRewardedAdFailedToLoad(const std::string& reason) {
  // No new load: no video is offered until one has been shown and closed.
  Log::Warning("advertisements: a rewarded video did not load (" + reason.substr(0, 200) + ")");
  Reported.Emit(AdReport::RewardedFailedToLoad);
}

void AdManager::HandleUserEarnedReward() {
  if (videoRewarded_ || videoClosed_) {
    Log::Warning("advertisements: a video reported its reward again (or after it closed); nothing more is given");
    return;
  }
  // Set before the prize is given, so that a repeated report arriving while listeners run is
  // refused.
  videoRewarded_ = true;
  SetRewardsToPlayer();
  Reported.Emit(AdReport::RewardedShown);
}

void AdManager::HandleRewardedAdClosed() {
  if (videoClosed_) {
    Log::Warning("advertisements: a video reported its close again; ignored");
    return;
  }
  videoClosed_ = true;
  // With number 2, reward then close finds isSecondRewardAd true and emits nothing; a close alone
  // emits ContinueClosedUnrewarded. The flag is then lowered for the next video.
  if (rewardNumber == 2 && !isSecondRewardAd) ContinueClosedUnrewarded.Emit();
  isSecondRewardAd = false;
  RequestVideoAd();
}

void AdManager::SetRewardsToPlayer() {
  // May be null. Numbers 2 and 4 only emit signals and work without it; 1, 3 and 5 need it and are
  // logged below. Other numbers, including the initial 0, grant nothing, though the caller still
  // reports RewardedShown.
  RewardSystem* rewards = RewardSystem::Instance;
  switch (rewardNumber) {
    case 1:
      if (rewards) rewards->AdCoinReward(kAdCoins);
      break;
    case 2:
      ContinueRewarded.Emit(kContinueShots);
      isSecondRewardAd = true;
      break;
    case 3:
      if (rewards) rewards->AddWatchAdLife();
      break;
    case 4:
      SpinWaitRewarded.Emit();
      break;
    case 5:
      if (rewards) rewards->WatchAdSequence();
      break;
    default:
      break;
  }
  if (!rewards && (rewardNumber == 1 || rewardNumber == 3 || rewardNumber == 5)) {
    Log::Error("advertisements: a video's reward found no reward system; nothing is given");
  }
}

}  // namespace bg
