#pragma once
// Rewards earned on the map are seen arriving: coins fly from the middle of the screen to the
// coin counter, boosters to the fox on the current level (they are used in its level).

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"

namespace bg {

class LevelScreen;
struct RewardGrant;

class MapRewardFlights : public Component {
 public:
  ObjRef from;         // where the flights start (the screen's canvas: its middle)
  ObjRef coinCounter;  // where coins go
  Ref<LevelScreen> screen;  // boosters go to its fox

  // How many pictures fly for a grant: a few for small grants, never a swarm.
  static int CoinsShown(int coins);
  static int BoostersShown(int boosters);

 protected:
  void Start() override;

 private:
  void Show(const RewardGrant& grant);
  Connection granted_;
};

}  // namespace bg
