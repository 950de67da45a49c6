#pragma once
// The home scene's screen: the first screen of the game. Each time it starts it runs the
// start-up steps: the first level choice, the privacy consent popup until the policy is
// accepted, the free starter boosters once per installation, and the purchase service when
// none is there yet. Its settings button opens the settings popup; the play button leaves the
// scene through its own transition.

#include <string>

#include "ui/base_screen.h"

namespace bg {

class HomeScreen : public BaseScreen {
 public:
  // The template the purchase service is made from when none exists, and the name of its
  // object, which is kept across scene loads from then on. Nothing is registered under the
  // template until the store is built.
  std::string purchaseManagerTemplate = "Services/PurchaseManager";
  std::string purchaseServiceObject = "PurchaseManager";

  void OnSettingsButtonPressed();

  static constexpr int kFreeBoostersEach = 3;

 protected:
  void Start() override;

 private:
  void GiveStarterBoostersOnce();
  void EnsurePurchaseService();
};

}  // namespace bg
