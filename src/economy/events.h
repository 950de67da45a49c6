#pragma once
// Process-wide game events that outlive a scene. Kept with the game's services; the daily reward
// popup listens to onAdSequenceReward to mark a watched slot collected.

#include "platform/core/component.h"
#include "platform/core/signal.h"

namespace bg {

class Events : public Component {
 public:
  // The active instance (the first one created), or null.
  static Events* Instance;

  // A daily ad reward slot was granted.
  Signal<> onAdSequenceReward;

  // Calls the listeners of onAdSequenceReward, in the order they connected (nothing when no
  // Events exists).
  static void RaisOnSequenceRewardAd();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace bg
