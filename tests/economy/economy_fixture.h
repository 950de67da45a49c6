#pragma once
// Shared set-up for the economy tests: an empty preferences store, a clock that moves only when
// told to, and a small tuning record with round numbers.

#include <gtest/gtest.h>

#include "economy/coins_system.h"
#include "level/game_configuration.h"
#include "platform/core/clock.h"
#include "platform/storage/preferences.h"

namespace bg::test {

class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config.MaxLives = 5;
    config.TimeToNextLife = 1800;
    config.LivesRefillCost = 100;
    config.InitialCoins = 100;
    Preferences::SetStore(&prefs);
    Clock::SetCurrent(&clock);
    SetSharedGameConfiguration(&config);
  }
  void TearDown() override {
    SetSharedGameConfiguration(nullptr);
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  GameConfiguration config;
  MemoryPreferences prefs;
  ManualClock clock;
};

}  // namespace bg::test
