#pragma once
// Shared set-up for the economy tests: an empty preferences store that records which keys each
// write carried (and can be told to refuse writes), a clock that moves only when told to, and a
// small tuning record with round numbers.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "economy/coins_system.h"
#include "level/game_configuration.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace bg::test {

// A memory store that remembers the keys of every write, one entry per write (a Set is one key,
// a Commit all the keys of its batch), and refuses every write while `refuse` is set.
class RecordingPreferences final : public PreferencesStore {
 public:
  using Keys = std::set<std::string>;
  std::vector<Keys> writes;
  bool refuse = false;

  int GetInt(std::string_view k, int d) override { return store_.GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return store_.GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override { return store_.GetString(k, d); }
  bool SetInt(std::string_view k, int v) override { return Write(k) && store_.SetInt(k, v); }
  bool SetFloat(std::string_view k, float v) override { return Write(k) && store_.SetFloat(k, v); }
  bool SetString(std::string_view k, std::string_view v) override { return Write(k) && store_.SetString(k, v); }
  bool HasKey(std::string_view k) override { return store_.HasKey(k); }
  bool DeleteKey(std::string_view k) override { return Write(k) && store_.DeleteKey(k); }
  bool DeleteAll() override { return store_.DeleteAll(); }
  bool Commit(const PreferenceBatch& batch) override {
    if (refuse) return false;
    Keys keys;
    for (const auto& w : batch.Writes()) keys.insert(w.key);
    writes.push_back(std::move(keys));
    return store_.Commit(batch);
  }

 private:
  bool Write(std::string_view key) {
    if (refuse) return false;
    writes.push_back({std::string(key)});
    return true;
  }
  MemoryPreferences store_;
};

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
    oldSink_ = Log::SetSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    Log::SetSink(oldSink_);
    SetSharedGameConfiguration(nullptr);
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  GameConfiguration config;
  RecordingPreferences prefs;
  ManualClock clock;
  std::vector<std::string> log;

 private:
  Log::Sink oldSink_;
};

}  // namespace bg::test
