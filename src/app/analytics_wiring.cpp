/*
 * Routes reports from the reward system, the home scene and the ad manager to two collectors,
 * AnalyticsManager and FirebaseManager. AddAnalytics puts the collectors on the services object
 * first, then a component whose Start subscribes to the sources and keeps the connections. The
 * handlers look the collectors up again when an event arrives and skip one that is null. The
 * reward system and the ad manager are looked up just once, in Start, so they must exist by then
 * to be reported.
 */
#include "app/analytics_wiring.h"

#include <vector>

#include "economy/ad_manager.h"
#include "economy/reward_system.h"
#include "map/analytics_hook.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"
#include "services/firebase_manager.h"

namespace bg {

namespace {

constexpr std::string_view kAdNetwork = "adMob";

// Holds the hooks' connections for as long as the services live.
class AnalyticsHooks final : public Component {
 protected:
  void Start() override {
    if (RewardSystem::Instance) {
      connections_.push_back(RewardSystem::Instance->AnalyticsEvent.Connect(
          [](std::string_view event, std::string_view parameter, int value) {
            auto* a = AnalyticsManager::Instance;
            auto* f = FirebaseManager::Instance;
            // The wheel and the chest name their events by the table's member names.
            if (event == "StartSpin") {
              if (a) a->Event_Complete_Spin();  // sent first
              if (f) f->FirebaseSimpleEvent(EventConstant::StartSpin);
            } else if (event == "SpinWheelReduceButtonClicked") {
              if (f) f->FirebaseSimpleEvent(EventConstant::SpinWheelReduceButtonClicked);
            } else if (event == "GiftBoxCollected") {
              if (f) {
                // The value goes out under the table's level-number parameter; the parameter name
                // the caller passed is ignored here.
                f->FirebaseArgumentEvent(EventConstant::GiftBoxCollected,
                                         EventConstant::GiftBoxCollectedLevelNumber, value);
              }
              if (a) a->Event_Get_Chest_Reward();
            } else if (f) {
              // Events not matched above already carry the name to send, so name, parameter and
              // value pass through unchanged.
              f->FirebaseArgumentEvent(event, parameter, value);
            }
          }));
    }
    // Home events all go to Firebase; the two rating answers also reach AnalyticsManager.
    connections_.push_back(HomeAnalyticsEvents().Connect([](std::string_view event) {
      auto* a = AnalyticsManager::Instance;
      // The progression collector's event goes first.
      if (a && event == EventConstant::RateUsYesButtonClicked) a->Event_Rating_Yes_Clicked();
      if (a && event == EventConstant::RateUsNoButtonClicked) a->Event_Rating_No_Clicked();
      if (auto* f = FirebaseManager::Instance) f->FirebaseSimpleEvent(event);
    }));
    if (AdManager* ads = AdManager::Instance()) {
      connections_.push_back(ads->Reported.Connect([](AdReport report) { ReportAd(report); }));
      // The rewarded video granted the extra bubbles of the out-of-bubbles offer.
      connections_.push_back(ads->ContinueRewarded.Connect([](int) {
        if (auto* a = AnalyticsManager::Instance) a->Event_Purchase_Bubble_Via_Ad();
      }));
    }
  }

 private:
  // Splits the reports between the collectors: the first four cases are simple Firebase events,
  // the last four go to AnalyticsManager with the network and the kind of ad. A report value
  // without a case here is sent nowhere.
  static void ReportAd(AdReport report) {
    auto* a = AnalyticsManager::Instance;
    auto* f = FirebaseManager::Instance;
    switch (report) {
      case AdReport::ShowVideoAd:
        if (f) f->FirebaseSimpleEvent(EventConstant::ShowVideoAd);
        break;
      case AdReport::FailToShowVideoAd:
        if (f) f->FirebaseSimpleEvent(EventConstant::FailToShowVideoAd);
        break;
      case AdReport::ShowInterstitialAd:
        if (f) f->FirebaseSimpleEvent(EventConstant::ShowInterstitialAd);
        break;
      case AdReport::FailToShowInterstitialAd:
        if (f) f->FirebaseSimpleEvent(EventConstant::FailToShowInterstitialAd);
        break;
      case AdReport::RewardedShown:
        if (a) a->Event_Complete_VideoAd(kAdNetwork, "Reward");
        break;
      case AdReport::RewardedFailedToLoad:
        if (a) a->Event_Fail_To_Load_VideoAd(kAdNetwork, "Reward");
        break;
      case AdReport::InterstitialShown:
        if (a) a->Event_Complete_InterstitialAd(kAdNetwork, "Interstitial");
        break;
      case AdReport::InterstitialFailedShow:
        if (a) a->Event_Fail_To_Load_InterstitialAd(kAdNetwork, "Interstitial");
        break;
    }
  }

  std::vector<Connection> connections_;
};

}  // namespace

void AddAnalytics(GameObject& services) {
  // The collectors are looked for process-wide through Instance, but the hooks only on this
  // object. Pass the same object on repeated calls, or a second set of hooks would send each event
  // twice.
  if (!AnalyticsManager::Instance) services.AddComponent<AnalyticsManager>();
  if (!FirebaseManager::Instance) services.AddComponent<FirebaseManager>();
  if (!services.GetComponent<AnalyticsHooks>()) services.AddComponent<AnalyticsHooks>();
}

}  // namespace bg
