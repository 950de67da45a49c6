/*
 * Listens to RewardSystem's Granted signal from Start on and sends pictures flying for each grant
 * it accepts, from a common start to a target chosen by the kind of reward.
 */
#include "map/map_reward_flights.h"

#include <algorithm>

#include "economy/reward_system.h"
#include "map/level_map.h"
#include "platform/core/wiring.h"
#include "ui/move_to_target_animation.h"

namespace bg {

// 5 coins show 3 pictures, 45 show 4, 250 show 10.
int MapRewardFlights::CoinsShown(int coins) { return std::clamp(coins / 10, 3, 10); }
int MapRewardFlights::BoostersShown(int boosters) { return std::clamp(boosters, 1, 5); }

void MapRewardFlights::Start() {
  RewardSystem* rewards = RewardSystem::Instance;
  if (!Wired(rewards, "MapRewardFlights.RewardSystem")) return;
  granted_ = rewards->Granted.Connect([this](const RewardGrant& grant) { Show(grant); });
}

void MapRewardFlights::Show(const RewardGrant& grant) {
  GameObject* start = from.get();
  // Grants their giver already shows are skipped, as are those that come while this object is
  // inactive.
  if (!start || !gameObject().activeInHierarchy() || grant.shownByGiver) return;
  if (grant.kind == RewardGrant::Kind::Coins) {
    if (GameObject* counter = coinCounter.get()) FlyCoins(*start, *counter, CoinsShown(grant.amount));
    return;
  }
  LevelScreen* s = screen.get();
  LevelAvatar* fox = s ? s->avatar() : nullptr;
  if (fox) FlyBoosters(*start, fox->gameObject(), grant.booster, BoostersShown(grant.amount));
}

}  // namespace bg
