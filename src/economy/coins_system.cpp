/*
 * Keeps the coin balance and the shared tuning record. Credits, spending and purchases first run
 * InitialiseBalance, then compute a new balance and pass it to Commit, the one place that writes
 * it. Commit picks the player record's write when a DataManager exists and plain preferences
 * otherwise, and signals displays after success.
 */
#include "economy/coins_system.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "account/data_manager.h"
#include "economy/stock_limits.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {
// Returned by reference so that the setter can assign through it; null means no override is set.
const GameConfiguration*& OverrideConfig() {
  static const GameConfiguration* config = nullptr;
  return config;
}

int ClampBalance(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxCoins)); }
}  // namespace

const GameConfiguration& SharedGameConfiguration() {
  if (const GameConfiguration* c = OverrideConfig()) return *c;
  // Loaded once, on the first call made without an override, and kept for the rest of the run.
  static const GameConfiguration loaded = LoadGameConfiguration();
  return loaded;
}

void SetSharedGameConfiguration(const GameConfiguration* config) { OverrideConfig() = config; }

const GameConfiguration& ConfigOrShared(const GameConfiguration* config) {
  return config ? *config : SharedGameConfiguration();
}

CoinsSystem& CoinsSystem::Instance() {
  static CoinsSystem instance;
  return instance;
}

int CoinsSystem::Balance() {
  return ClampStoredStock("coin balance \"num_coins\"", Preferences::GetInt(PreferenceKeys::NumCoins, 0), 0,
                          kMaxCoins);
}

void CoinsSystem::InitialiseBalance() {
  // The key's presence, not a balance of 0, marks a new player: someone who has spent everything
  // is not given InitialCoins again.
  if (!Preferences::HasKey(PreferenceKeys::NumCoins)) {
    // Not a change anyone is told about: every display reads the balance after this.
    Commit(ClampBalance(ConfigOrShared(GameConfig).InitialCoins), {}, {}, /*changed=*/false);
    return;
  }
  const DataManager* data = DataManager::Instance;
  // The preferences win over the record: the same balance is written again so that Commit copies
  // it into the record's coin.
  if (data && data->playerData().coin != Balance()) Commit(Balance(), {}, {}, /*changed=*/false);
}

void CoinsSystem::BuyCoins(int amount) { Credit(amount, {}); }

bool CoinsSystem::Credit(int amount, PreferenceBatch with, const std::function<void(PlayerData&)>& recordChange) {
  InitialiseBalance();
  // Widened before adding, so a sum beyond the int range is clamped to kMaxCoins instead of
  // overflowing.
  return Commit(ClampBalance(static_cast<int64_t>(Balance()) + amount), std::move(with), recordChange);
}

void CoinsSystem::SpendCoins(int amount) {
  InitialiseBalance();
  Commit(ClampBalance(static_cast<int64_t>(Balance()) - amount), {}, {});
}

bool CoinsSystem::Pay(int cost, PreferenceBatch purchase, const std::function<void(PlayerData&)>& recordChange) {
  InitialiseBalance();
  const int balance = Balance();
  // A negative cost is refused because subtracting it would add coins.
  if (cost < 0 || balance < cost) return false;
  return Commit(balance - cost, std::move(purchase), recordChange);
}

bool CoinsSystem::Commit(int balance, PreferenceBatch batch, const std::function<void(PlayerData&)>& recordChange,
                         bool changed) {
  batch.SetInt(PreferenceKeys::NumCoins, balance);
  bool stored = false;
  if (DataManager* data = DataManager::Instance) {
    // Edits go to a copy, which is handed on with the batch. The coin is set before recordChange
    // runs, so the callback sees the balance after payment.
    PlayerData record = data->playerData();
    record.coin = balance;
    if (recordChange) recordChange(record);
    stored = data->CommitRecord(std::move(batch), std::move(record));
  } else if (recordChange) {
    Log::Error("a purchase for the player record with no player record: nothing is charged");
    return false;
  } else {
    stored = Preferences::Commit(batch);
  }
  if (!stored) {
    Log::Error("the coin balance " + std::to_string(balance) + " could not be stored; it stays " +
               std::to_string(Balance()));
    return false;
  }
  // Emitted only once the write has succeeded, so a display is never told a balance that was
  // refused.
  if (changed) BalanceChanged.Emit(balance);
  return true;
}

}  // namespace bg
