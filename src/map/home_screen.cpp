#include "map/home_screen.h"

#include "economy/purchase_manager.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace PK = PreferenceKeys;

namespace {
constexpr const char* kPrivacyPopup = "Popups/PrivacyPolicyPopup";
constexpr const char* kSettingsPopup = "Popups/SettingsPopup";
}  // namespace

void HomeScreen::Start() {
  BaseScreen::Start();  // the sound player, and any recovered damage to tell
  if (Preferences::GetInt(PK::LastSelectedLevel, 0) == 0) Preferences::SetInt(PK::LastSelectedLevel, 1);
  if (Preferences::GetInt(PK::PrivacyPolicy, 0) == 0 && !IsOpenOrLoading(kPrivacyPopup)) OpenPopup(kPrivacyPopup);
  GiveStarterBoostersOnce();
  EnsurePurchaseService();
}

void HomeScreen::GiveStarterBoostersOnce() {
  if (Preferences::GetInt(PK::AdFreeBoosters, 0) != 0) return;
  if (!Wired(RewardSystem::Instance, "HomeScreen.RewardSystem")) return;
  // The gift and its flag go in one write: a game killed at any moment has either both or
  // neither, so the boosters are never lost and never given twice.
  PreferenceBatch flag;
  flag.SetInt(PK::AdFreeBoosters, 1);
  if (!RewardSystem::Instance->AddFreeBoosters(std::move(flag))) {
    Log::Warning("the starter boosters were not stored; they are offered again at the next start");
  }
}

void HomeScreen::EnsurePurchaseService() {
  if (PurchaseManager::Instance || world().FindIncludingInactive(purchaseServiceObject)) return;
  if (!Resources::HasTemplate(purchaseManagerTemplate)) return;  // no store in this build
  if (GameObject* service = Resources::Instantiate(world(), purchaseManagerTemplate)) {
    service->SetName(purchaseServiceObject);
    world().KeepAcrossLoads(*service);  // one for the whole run, like the other services
  }
}

void HomeScreen::OnSettingsButtonPressed() {
  if (IsOpenOrLoading(kSettingsPopup)) return;
  OpenPopup(kSettingsPopup);
}

}  // namespace bg
