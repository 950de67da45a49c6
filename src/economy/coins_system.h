#pragma once
// The coin balance. It lives in the preferences store ("num_coins"); this class is the one way
// game code changes it, and it tells the coin displays about every change. The player record
// keeps a copy of the balance (its "coin", which travels with the record to the cloud save):
// every change writes both in one all-or-nothing write, and the record in memory follows.

#include <functional>

#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/core/signal.h"

namespace bg {

class PreferenceBatch;
struct PlayerData;

class CoinsSystem {
 public:
  // The shared instance every coin display and shop uses.
  static CoinsSystem& Instance();

  // Tuning record for InitialCoins; the game's shared record when left empty.
  const GameConfiguration* GameConfig = nullptr;

  // The new balance, after every change that was stored.
  Signal<int> BalanceChanged;

  // Adds coins (never past the largest int).
  void BuyCoins(int amount);
  // Adds coins together with `with` (what records the credit) in one write; false, with
  // nothing written or added, when the store refused the write. `recordChange` is applied to
  // the player record in the same write (false, with nothing written, without a record).
  bool Credit(int amount, PreferenceBatch with, const std::function<void(PlayerData&)>& recordChange = {});
  // Takes coins away, never below 0. Callers check the balance first.
  void SpendCoins(int amount);

  // A purchase: `cost` coins and what they buy (`purchase`, and `recordChange` applied to the
  // player record) in one write. False, with nothing written or spent, when the balance is
  // below the cost, when a record change is asked for with no player record, or when the store
  // refused the write.
  bool Pay(int cost, PreferenceBatch purchase, const std::function<void(PlayerData&)>& recordChange = {});

  // A new player starts with InitialCoins: written the first time anything looks at the
  // balance. A player record whose coin differs from the balance is brought in line.
  void InitialiseBalance();
  // The balance as stored ("num_coins", 0 when missing), within 0..kMaxCoins.
  static int Balance();

 private:
  bool Commit(int balance, PreferenceBatch batch, const std::function<void(PlayerData&)>& recordChange,
              bool changed = true);
};

// The tuning record a component was given, or the game's shared one.
const GameConfiguration& ConfigOrShared(const GameConfiguration* config);
// The game's shared tuning record, read from content on first use. Tests and the app may
// replace it (not owned; nullptr goes back to the one read from content).
const GameConfiguration& SharedGameConfiguration();
void SetSharedGameConfiguration(const GameConfiguration* config);

}  // namespace bg
