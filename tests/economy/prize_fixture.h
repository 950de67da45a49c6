#pragma once
// The economy set-up with the services a free prize goes through: a player record holding 100
// coins and two of every booster, the remote tuning records and the reward system.

#include "account/data_manager.h"
#include "economy/reward_system.h"
#include "economy_fixture.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "services/game_data.h"

namespace bg::test {

class PrizeTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    World& w = app.world();
    w.RegisterScene("none", [](World&) {});
    Preferences::SetString(PreferenceKeys::PlayerData, R"({"coin":100,"nextLevel":4,"boosterList":[2,2,2,2,2]})");
    GameObject& services = w.CreateObject("Services");
    services.AddComponent<DataManager>(config);
    data = &services.AddComponent<GameData>();
    rewards = &services.AddComponent<RewardSystem>();
    rewards->gameConfig = &config;
  }
  void TearDown() override {
    app.world().LoadSceneImmediate("none");
    EconomyTest::TearDown();
  }
  HeadlessApp app;
  GameData* data = nullptr;
  RewardSystem* rewards = nullptr;
};

}  // namespace bg::test
