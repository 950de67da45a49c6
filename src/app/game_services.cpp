/*
 * Puts the process-wide services on one object that survives scene changes, so that scene builders
 * can ask for them again and get the same set. The tuning record is loaded first, because the
 * coin, reward and purchase code borrows plain pointers to it while a holder component on the same
 * object keeps it alive. A service that publishes an instance pointer is added only while that
 * pointer is null, so one made elsewhere stays in place. Two automation providers read the state
 * of these services on request and change nothing.
 */
#include "app/game_services.h"

#include "app/analytics_wiring.h"

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "economy/ad_manager.h"
#include "economy/coins_system.h"
#include "economy/events.h"
#include "economy/purchase_manager.h"
#include "economy/reward_system.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/backend/automation/automation.h"
#include "platform/core/component.h"
#include "platform/core/world.h"
#include "platform/services/test_ads.h"
#include "platform/services/test_store.h"
#include "platform/services/web_ads.h"
#include "platform/storage/preferences.h"
#include "services/crash_reporter.h"
#include "services/firebase_notification_controller.h"
#include "services/test_result_data_manager.h"
#include "ui/facebook_views.h"
#include "ui/reward_alerts.h"
#include "ui/test_service_views.h"

namespace bg {

namespace {

constexpr const char* kServicesObject = "AppServices";

// Holds the shared tuning record for as long as the services live, and lends it to the
// economy (coin balance, prices) until then.
class SharedConfigHolder final : public Component {
 public:
  // Owning reference. The pointers handed out in Awake and in EnsureGameServices do not own the
  // record and stay valid only while this component or another shared_ptr holds it.
  std::shared_ptr<GameConfiguration> config;

 protected:
  // Needs config to be set already. EnsureGameServices assigns it straight after AddComponent,
  // inside its build scope.
  void Awake() override {
    SetSharedGameConfiguration(config.get());
    CoinsSystem::Instance().GameConfig = config.get();
  }
  void OnDestroy() override {
    // Clears the coin system's pointer only if it is still this record, so a record that someone
    // else has lent since is left alone.
    if (CoinsSystem::Instance().GameConfig == config.get()) CoinsSystem::Instance().GameConfig = nullptr;
    SetSharedGameConfiguration(nullptr);
  }
};

// The advertisement network (the page's own when it offers one, else the test network) and the
// store (the test store), with the views of the test ones.
void AddAdsAndStore(GameObject& services, const GameConfiguration* config) {
  // Made before the providers because it receives plain pointers to the test ones, which the
  // managers own.
  auto& views = services.AddComponent<TestServiceViews>();
  if (!AdManager::Instance()) {
    auto& ads = services.AddComponent<AdManager>();
    ads.units = AdUnitSettings::Load();
    // The page's own network wins. In that case views.ads is not set, since there is no test
    // advertisement to show.
    if (auto web = MakeWebAdProvider()) {
      ads.Provider = std::move(web);
    } else {
      // The plain pointer is taken before the move, because the unique_ptr is null afterwards.
      auto test = std::make_unique<TestAdProvider>(TestAdSettings::ForThisRun());
      views.ads = test.get();
      ads.Provider = std::move(test);
    }
  }
  if (!PurchaseManager::Instance) {
    auto& purchases = services.AddComponent<PurchaseManager>();
    purchases.GameConfig = config;
    TestStoreSettings settings = TestStoreSettings::ForThisRun();
    settings.LoadCatalogue();
    auto store = std::make_unique<TestStore>(std::move(settings));
    views.store = store.get();
    purchases.Store = std::move(store);
  }
}

}  // namespace

GameObject& EnsureGameServices(World& world) {
  // Looks among inactive objects too, so a switched-off services object is found again instead of
  // being made twice.
  if (GameObject* existing = world.FindIncludingInactive(kServicesObject)) return *existing;
  World::BuildScope scope(world);
  GameObject& services = world.CreateObject(kServicesObject);
  world.KeepAcrossLoads(services);
  auto config = std::make_shared<GameConfiguration>(LoadGameConfiguration());
  // From here the holder shares ownership, so the config.get() pointers passed on below outlive
  // this function's local shared_ptr.
  services.AddComponent<SharedConfigHolder>().config = config;
  if (!DataManager::Instance) services.AddComponent<DataManager>(*config);
  if (!Events::Instance) services.AddComponent<Events>();
  if (!RewardSystem::Instance) {
    services.AddComponent<RewardSystem>().gameConfig = config.get();
    // Added only together with a new reward system, so an existing one does not get a second set
    // of alerts.
    services.AddComponent<RewardAlerts>();
  }
  AddAdsAndStore(services, config.get());
  AddAnalytics(services);
  if (!CrashReporter::Instance) services.AddComponent<CrashReporter>();
  if (!FirebaseNotificationController::Instance) services.AddComponent<FirebaseNotificationController>();
  if (!TestResultDataManager::Instance) services.AddComponent<TestResultDataManager>();
  if (!PlayFabManager::Instance) services.AddComponent<PlayFabManager>();
  if (!FacebookManager::Instance) {
    services.AddComponent<FacebookManager>();
    services.AddComponent<FacebookViews>();
  }
  return services;
}

void RegisterServiceAutomation() {
  // The checks read the balance, the test advertisement and the store sheet on screen.
  Automation::AddProvider("services", [](World& w, nlohmann::json& s) {
    nlohmann::json report = {{"coins", Preferences::GetInt(PreferenceKeys::NumCoins, 0)},
                             {"lives", Preferences::GetInt(PreferenceKeys::NumLives, 0)},
                             {"rewardedAdLoaded", AdManager::RewardedAdLoaded()}};
    // Without the views the "ad" and "storeSheet" keys are missing from the report, not false.
    if (auto* v = w.FindComponent<TestServiceViews>()) {
      report["ad"] = v->Report();
      report["storeSheet"] = v->sheetView() != nullptr;
    }
    s["services"] = std::move(report);
  });
  // What the checks read of the login: the overlay shown and the code to enter.
  Automation::AddProvider("account", [](World&, nlohmann::json& s) {
    FacebookManager* fb = FacebookManager::Instance;
    // Before the login manager exists this still reports: view 0 and loggedIn false.
    s["account"] = {{"view", fb ? static_cast<int>(fb->facebookUIHandler.Shown()) : 0},
                    {"userCode", fb ? fb->facebookUIHandler.userCode : ""},
                    {"loggedIn", fb && fb->IsFbLoggedIn()},
                    {"syncState", static_cast<int>(GetDataSyncState())}};
  });
}

std::shared_ptr<GameConfiguration> SharedConfiguration(World& world) {
  GameObject& services = EnsureGameServices(world);
  auto* holder = services.GetComponent<SharedConfigHolder>();
  // Null when the services object was found but carries no holder, so callers have to check.
  return holder ? holder->config : nullptr;
}

}  // namespace bg
