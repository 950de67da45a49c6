/*
 * Passes what the services, the screens and the play field announce on to the two analytics
 * collectors. AddAnalytics puts the collectors on the services object along with a component whose
 * Start subscribes to rewards, advertisements and sales; ConnectAnalytics hangs a second component
 * on a screen's object for its reports and the field's attempts. Both components own their
 * connections, so a subscription lasts as long as the object that needs it. The handlers look a
 * collector up when an event arrives and skip it if it is absent, so either collector can run
 * without the other.
 */
#include "app/analytics_wiring.h"

#include <vector>

#include "economy/ad_manager.h"
#include "economy/purchase_manager.h"
#include "economy/reward_system.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"
#include "play/play_field.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"
#include "services/firebase_manager.h"
#include "ui/base_screen.h"

namespace bg {

namespace {

constexpr std::string_view kAdNetwork = "adMob";

// Holds the hooks' connections for as long as the services live.
class AnalyticsHooks final : public Component {
 protected:
  // Each service is looked up once, at this moment. One that is absent now stays unconnected for
  // the life of this component, so the services have to exist before it starts.
  void Start() override {
    if (RewardSystem::Instance) {
      connections_.push_back(RewardSystem::Instance->AnalyticsEvent.Connect(
          [](std::string_view event, std::string_view parameter, int value) {
            // Fetched for each event and not captured, so the handler keeps no collector pointer
            // of its own between events.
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
                f->FirebaseArgumentEvent(EventConstant::GiftBoxCollected,
                                         EventConstant::GiftBoxCollectedLevelNumber, value);
              }
              if (a) a->Event_Get_Chest_Reward(value);
            } else if (f) {
              // An event without a branch above goes out under the sender's own name and
              // parameter, and to Firebase alone.
              f->FirebaseArgumentEvent(event, parameter, value);
            }
          }));
    }
    if (AdManager* ads = AdManager::Instance()) {
      connections_.push_back(ads->Reported.Connect([](AdReport report) { ReportAd(report); }));
      // The rewarded video granted the extra bubbles of the out-of-bubbles offer.
      connections_.push_back(ads->ContinueRewarded.Connect([](int) {
        if (auto* a = AnalyticsManager::Instance) a->Event_Purchase_Bubble_Via_Ad();
      }));
    }
    if (PurchaseManager* store = PurchaseManager::Instance) {
      connections_.push_back(store->SaleReported.Connect(
          [](const std::string& productId, const PurchaseManager::Price& price, std::string_view failure) {
            auto* a = AnalyticsManager::Instance;
            if (!a) return;
            // An empty failure text marks a completed sale; otherwise the text itself travels as
            // the last argument of the failure event.
            if (failure.empty()) {
              a->Event_Success_IAP_Purchase(price.currency, price.amount, "coins", productId, "Shop");
            } else {
              a->Event_Fail_IAP_Purchase(price.currency, price.amount, "coins", productId, failure);
            }
          }));
    }
  }

 private:
  // Divides the reports between the collectors: the four show and fail-to-show kinds go to
  // Firebase, the other four to AnalyticsManager, and no kind goes to both. A kind without a case
  // here sends nothing.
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

// Holds a screen's connections for as long as the screen lives.
class ScreenAnalytics final : public Component {
 public:
  // Public because ConnectAnalytics empties and refills it from outside.
  std::vector<Connection> connections;

  // Static, since a report carries its own level and booster: it can be connected without tying
  // the handler to a particular component.
  static void Report(const ScreenReport& report) {
    using What = ScreenReport::What;
    auto* a = AnalyticsManager::Instance;
    auto* f = FirebaseManager::Instance;
    switch (report.what) {
      case What::LevelWon:
        if (a) a->Event_Level_Success(report.level);
        if (f) f->FirebaseArgumentEvent(EventConstant::LevelWin, EventConstant::LevelNo, report.level);
        break;
      case What::LevelLost:
        if (a) a->Event_Level_Fail(report.level);
        if (f) f->FirebaseArgumentEvent(EventConstant::LevelFail, EventConstant::LevelNo, report.level);
        break;
      case What::BubblesBoughtWithCoins:
        if (f) f->FirebaseSimpleEvent(EventConstant::PurchaseBubbleViaCoin);
        if (a) a->Event_Purchase_Bubble();
        break;
      case What::BubblesForVideo:
        // AnalyticsManager is left out on purpose: it hears of bubbles earned by video through
        // ContinueRewarded in AnalyticsHooks, and a call here would count the same reward again.
        if (f) f->FirebaseSimpleEvent(EventConstant::PurchaseBubbleViaAd);
        break;
      case What::LivesBoughtWithCoins:
        if (f) f->FirebaseSimpleEvent(EventConstant::PurchaseLifeViaCoin);
        if (a) a->Event_Purchase_Life();
        break;
      case What::LifeForVideo:
        if (f) f->FirebaseSimpleEvent(EventConstant::PurchaseLifeViaAd);
        break;
      case What::BoosterUsed:
        // The cast has no range check, so a sender of this kind must have filled in a real booster
        // number.
        if (f) f->FirebaseSimpleEvent(BoosterUseEventName(static_cast<PurchasableBoosterBubbleType>(report.booster)));
        break;
      case What::RateUsOpened:
        if (f) f->FirebaseSimpleEvent(EventConstant::RateUsButtonClicked);
        break;
      // The progression collector's event goes first.
      case What::RateUsYes:
        if (a) a->Event_Rating_Yes_Clicked();
        if (f) f->FirebaseSimpleEvent(EventConstant::RateUsYesButtonClicked);
        break;
      case What::RateUsNo:
        if (a) a->Event_Rating_No_Clicked();
        if (f) f->FirebaseSimpleEvent(EventConstant::RateUsNoButtonClicked);
        break;
      case What::CrossPromotion:
        if (f) f->FirebaseSimpleEvent(EventConstant::CrossPromotionButtonClicked);
        break;
    }
  }
};

}  // namespace

// Calling it again adds nothing twice. The collectors are tested through their global instance, so
// one living on another object counts as present, while the hooks are looked for on `services`
// itself.
void AddAnalytics(GameObject& services) {
  if (!AnalyticsManager::Instance) services.AddComponent<AnalyticsManager>();
  if (!FirebaseManager::Instance) services.AddComponent<FirebaseManager>();
  if (!services.GetComponent<AnalyticsHooks>()) services.AddComponent<AnalyticsHooks>();
}

void ConnectAnalytics(BaseScreen& screen, PlayField* field) {
  auto* hooks = screen.gameObject().GetComponent<ScreenAnalytics>();
  if (!hooks) hooks = &screen.gameObject().AddComponent<ScreenAnalytics>();
  // Dropping the earlier connections first makes a repeated call replace them; otherwise each
  // report would reach the collectors twice.
  hooks->connections.clear();
  hooks->connections.push_back(screen.Reported.Connect(&ScreenAnalytics::Report));
  if (!field) return;
  // Each level attempt, as the field starts building it, is a progression Start.
  hooks->connections.push_back(field->AttemptStarting.Connect([](int level) {
    if (auto* a = AnalyticsManager::Instance) a->Event_Level_Start(level);
  }));
}

}  // namespace bg
