#pragma once
// Shows the reward system's alerts: each alert it asks for opens "Popups/AlertPopup" with its
// text on the screen of the object it names (the level map). Kept with the game's services.

#include "platform/core/component.h"
#include "platform/core/signal.h"

namespace bg {

class RewardSystem;

class RewardAlerts : public Component {
 public:
  RewardSystem* Rewards = nullptr;  // the active reward system when empty

 protected:
  void Start() override;

 private:
  Connection alerts_;
};

}  // namespace bg
