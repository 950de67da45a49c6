#pragma once
// The one object that loads and shows advertisements: interstitials between levels and
// rewarded videos the player chooses to watch. A caller of a rewarded video sets the pending
// reward number and shows the video; when the video reports its reward, the prize of that
// number is granted:
//   1  25 coins (RewardSystem::AdCoinReward)
//   2  the level goes on with 3 more shots (ContinueRewarded; the game screen listens)
//   3  one life (RewardSystem::AddWatchAdLife)
//   4  a shorter spin-wheel wait (SpinWaitRewarded; the wheel listens)
//   5  the daily ad reward slot being watched (RewardSystem::WatchAdSequence)
// The pending number is not cleared after a grant.
//
// Each shown video grants at most once and closes at most once, whatever the network reports.
// The ad unit ids are settings in content ("AdSettings"): production ids when "isRelease" is
// true, else the network's published test ids.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/signal.h"
#include "platform/services/ad_provider.h"

namespace bg {

struct AdUnitSettings {
  bool loaded = false;  // read from content
  bool isRelease = false;
  std::string interstitialAdUnitId, videoAdUnitId;            // production
  std::string test_interstitialAdUnitId, test_videoAdUnitId;  // test mode

  // From content "AdSettings"; a missing or broken file is logged and leaves every id empty.
  static AdUnitSettings Load();
  const std::string& ActiveInterstitialId() const { return isRelease ? interstitialAdUnitId : test_interstitialAdUnitId; }
  const std::string& ActiveVideoId() const { return isRelease ? videoAdUnitId : test_videoAdUnitId; }
};

// What is reported to analytics about advertisements.
enum class AdReport {
  ShowVideoAd,
  FailToShowVideoAd,
  ShowInterstitialAd,
  FailToShowInterstitialAd,
  RewardedShown,          // reward earned (action Show, RewardedVideo, "Reward")
  RewardedFailedToLoad,   // (action Show, RewardedVideo, "Reward")
  InterstitialShown,      // closed (action Show, Interstitial)
  InterstitialFailedShow  // load failed (action FailedShow, Interstitial)
};

class AdManager : public Component {
 public:
  static AdManager* Instance() { return instance_; }
  static void SetInstance(AdManager* manager) { instance_ = manager; }
  // No network means no video is ever loaded.
  static bool RewardedAdLoaded() { return instance_ && instance_->IsRewardedAdLoaded(); }

  // The network (the test network unless a platform one is given); set before the manager starts.
  std::unique_ptr<AdProvider> Provider;
  AdUnitSettings units;

  std::unique_ptr<AdObject> interstitial;
  std::unique_ptr<AdObject> rewardedAd;
  int rewardNumber = 0;
  // Whether the current continue-the-level video (number 2) granted its reward.
  bool isSecondRewardAd = false;
  // Seconds before a failed interstitial load is tried again.
  double interstitialRetrySeconds = 30;

  // Number 2 earned: the level goes on with this many more shots.
  Signal<int> ContinueRewarded;
  // The continue video closed without its reward: the level is lost.
  Signal<> ContinueClosedUnrewarded;
  // Number 4 earned.
  Signal<> SpinWaitRewarded;
  Signal<AdReport> Reported;

  static constexpr int kContinueShots = 3;
  static constexpr int kAdCoins = 25;

  void SetRewardNumber(int number) { rewardNumber = number; }
  bool IsRewardedAdLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }
  void ShowVideoAd();
  void ShowInterstitialAd();
  void LoadInterstititalAd();

  void HandleOnAdFailedToLoad(const std::string& reason);          // interstitial
  void HandleOnRewardedAdFailedToLoad(const std::string& reason);  // rewarded
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();
  void HandleOnAdClosed();  // interstitial

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void LoadInterstitialFirstTime();
  void AdInterstitilalAd();
  void RemoveInterstitialAd();
  void RequestVideoAd();
  void RemoveVideoAdEvents();
  void SetRewardsToPlayer();
  // An ad object replaced while one of its own notifications is running lives to the next frame.
  void Retire(std::unique_ptr<AdObject> ad);

  static inline AdManager* instance_ = nullptr;
  std::vector<std::unique_ptr<AdObject>> retired_;
  std::vector<Connection> interstitialEvents_, videoEvents_;
  bool videoRewarded_ = false;  // the current video granted its prize
  bool videoClosed_ = false;    // the current video's close was handled
  bool interstitialRetryDue_ = false;
  DateTime interstitialRetryAt_;
};

}  // namespace bg
