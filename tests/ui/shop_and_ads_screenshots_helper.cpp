// Writes the screenshots of the store and advertisement views to OUTPUT_DIR: the test store
// sheet over the coin shop, the shop's alert after a purchase, the rewarded test advertisement
// while it runs and once its reward is earned, the interstitial test advertisement, and the
// daily ad reward popup part-way through a day and at its countdown.
// Usage: shop_and_ads_screenshots_helper OUTPUT_DIR
#include <cstdio>
#include <string>

#include "economy/ad_manager.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/services/test_ads.h"
#include "platform/storage/preferences.h"
#include "support/screenshot_session.h"
#include "ui/buy_coins_popup.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

bool Click(World& w, const std::string& name) {
  if (test::Click(w, name)) return true;
  std::printf("no button %s\n", name.c_str());
  return false;
}

struct Session : test::GameSceneSession {
  ManualClock clock{*DateTime::FromParts(2024, 3, 5, 17, 24, 10, DateTimeKind::Utc)};

  Session() {
    Clock::SetCurrent(&clock);
    test::StorePlayer(3);
    BuildGame();
    app.RunFor(2.6);  // the goals popup has gone
    Tick(1);          // the advertisements load
  }
  ~Session() { Clock::SetCurrent(nullptr); }
  TestAdProvider& ads() { return dynamic_cast<TestAdProvider&>(*AdManager::Instance()->Provider); }
  // Wall-clock seconds pass, and a few frames.
  void Tick(double seconds) {
    clock.AdvanceSeconds(seconds);
    app.RunFor(0.1);
  }
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  {
    Session s;
    s.scene.screen->OpenPopup("Popups/BuyCoinsPopup");
    s.app.RunFor(0.8);
    Click(s.app.world(), "BuyButton");
    s.app.RunFor(0.4);
    s.Shot(out + "/test-store-sheet.png");
    Click(s.app.world(), "StoreBuyButton");
    s.app.RunFor(1.0);
    s.Shot(out + "/shop-purchase-alert.png");
  }
  {
    // A purchase waiting for the store: the rows are covered, Close is not.
    Session s;
    s.scene.screen->OpenPopup("Popups/BuyCoinsPopup");
    s.app.RunFor(0.8);
    if (auto* shop = s.scene.screen->TopPopup<BuyCoinsPopup>()) shop->OpenLoadingPopup();
    s.app.RunFor(0.3);
    s.Shot(out + "/shop-purchase-waiting.png");
  }
  {
    Session s;
    AdManager::Instance()->SetRewardNumber(1);
    AdManager::Instance()->ShowVideoAd();
    s.Tick(2);
    s.Shot(out + "/test-ad-rewarded.png");
    s.Tick(4);
    s.Shot(out + "/test-ad-reward-earned.png");
    Click(s.app.world(), "CloseAdButton");
    s.app.RunFor(0.3);
    s.Tick(1);
    AdManager::Instance()->ShowInterstitialAd();
    s.Tick(1);
    s.Shot(out + "/test-ad-interstitial.png");
  }
  {
    Session s;
    Preferences::SetString(PreferenceKeys::LastDailyCoinCollect, ToStoredForm(Clock::Current().Now().Date()));
    Preferences::SetInt(PreferenceKeys::CollectedRewardCount, 1);
    s.scene.screen->OpenPopup("Popups/AdsPopup");
    s.app.RunFor(0.8);
    s.Shot(out + "/daily-ads-popup.png");
  }
  {
    Session s;
    const DateTime now = Clock::Current().Now();
    Preferences::SetString(PreferenceKeys::LastDailyCoinCollect, ToStoredForm(now.Date()));
    Preferences::SetInt(PreferenceKeys::CollectedRewardCount, 4);
    Preferences::SetString(PreferenceKeys::NextDailyReward, ToStoredForm(now.Date().AddSeconds(86400)));
    s.scene.screen->OpenPopup("Popups/AdsPopup");
    s.app.RunFor(0.8);
    s.Shot(out + "/daily-ads-popup-countdown.png");
  }
  return 0;
}
