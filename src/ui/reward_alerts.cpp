/*
 * On start, finds the reward system and subscribes a handler that looks for a screen only when an
 * alert arrives.
 */
#include "ui/reward_alerts.h"

#include <string>

#include "economy/reward_system.h"
#include "platform/core/wiring.h"
#include "ui/alert_popup.h"
#include "ui/base_screen.h"

namespace bg {

void RewardAlerts::Start() {
  if (!Rewards) Rewards = RewardSystem::Instance;
  if (!Wired(Rewards, "RewardAlerts.Rewards")) return;
  alerts_ = Rewards->AlertRequested.Connect([](GameObject& screenObject, const std::string& text) {
    BaseScreen* screen = screenObject.GetComponent<BaseScreen>();
    if (!screen) screen = screenObject.GetComponentInChildren<BaseScreen>();
    if (!screen) {
      Log::Warning("a reward alert for \"" + screenObject.name() + "\", which has no screen: not shown");
      return;
    }
    // The text is copied into the setup callback, so it stays valid even if that runs after the
    // handler has returned.
    screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& popup) { popup.SetText(text); });
  });
}

}  // namespace bg
