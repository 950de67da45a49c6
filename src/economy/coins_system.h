#pragma once
// The coin balance. It lives only in the preferences store ("num_coins"); this class is the one
// way game code changes it, and it tells the coin displays about every change.

#include <functional>
#include <vector>

#include "level/preference_keys.h"
#include "level/game_configuration.h"

namespace bg {


class CoinsSystem {
 public:
  using Callback = std::function<void(int)>;
  using SubscriptionId = int;

  // The shared instance every coin display and shop uses.
  static CoinsSystem& Instance();

  // Tuning record for InitialCoins; the game's shared record when left empty.
  const GameConfiguration* GameConfig = nullptr;

  // Adds coins (no upper bound, but never past the largest int) and tells the subscribers.
  void BuyCoins(int amount);
  // Takes coins away, never below 0, and tells the subscribers. Callers check the balance first.
  void SpendCoins(int amount);

  // No callback is made on subscribing.
  SubscriptionId Subscribe(Callback callback);
  void Unsubscribe(SubscriptionId id);

  // A new player starts with InitialCoins: written the first time anything looks at the balance.
  void InitialiseBalance() const;
  // The balance as stored ("num_coins", 0 when missing).
  static int Balance();

 private:
  void Notify(int balance);

  struct Entry {
    SubscriptionId id;
    Callback callback;
  };
  std::vector<Entry> subscribers_;
  SubscriptionId nextId_ = 1;
};

// The tuning record a component was given, or the game's shared one.
const GameConfiguration& ConfigOrShared(const GameConfiguration* config);
// The game's shared tuning record, read from content on first use. Tests and the app may
// replace it (not owned; nullptr goes back to the one read from content).
const GameConfiguration& SharedGameConfiguration();
void SetSharedGameConfiguration(const GameConfiguration* config);

}  // namespace bg
