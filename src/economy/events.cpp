/*
 * Holds the first live Events as the shared instance and forwards reward-ad raises to its
 * listeners.
 */
#include "economy/events.h"

namespace bg {

Events* Events::Instance = nullptr;

void Events::Awake() {
  if (!Instance) Instance = this;
}

void Events::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void Events::RaisOnSequenceRewardAd() {
  if (Instance) Instance->onAdSequenceReward.Emit();
}

}  // namespace bg
