#include "economy/coins_system.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/storage/preferences.h"

namespace bg {

namespace {
const GameConfiguration*& OverrideConfig() {
  static const GameConfiguration* config = nullptr;
  return config;
}
}  // namespace

const GameConfiguration& SharedGameConfiguration() {
  if (const GameConfiguration* c = OverrideConfig()) return *c;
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

void CoinsSystem::InitialiseBalance() const {
  if (!Preferences::HasKey(PreferenceKeys::NumCoins)) {
    Preferences::SetInt(PreferenceKeys::NumCoins, std::max(0, ConfigOrShared(GameConfig).InitialCoins));
  }
}

int CoinsSystem::Balance() { return Preferences::GetInt(PreferenceKeys::NumCoins, 0); }

static int ClampBalance(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

void CoinsSystem::BuyCoins(int amount) {
  InitialiseBalance();
  const int balance = ClampBalance(static_cast<int64_t>(Balance()) + amount);
  Preferences::SetInt(PreferenceKeys::NumCoins, balance);
  Notify(balance);
}

void CoinsSystem::SpendCoins(int amount) {
  InitialiseBalance();
  const int balance = ClampBalance(static_cast<int64_t>(Balance()) - amount);
  Preferences::SetInt(PreferenceKeys::NumCoins, balance);
  Notify(balance);
}

CoinsSystem::SubscriptionId CoinsSystem::Subscribe(Callback callback) {
  const SubscriptionId id = nextId_++;
  subscribers_.push_back({id, std::move(callback)});
  return id;
}

void CoinsSystem::Unsubscribe(SubscriptionId id) {
  std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
}

void CoinsSystem::Notify(int balance) {
  // A subscriber may unsubscribe (a popup closing) while being told; walk a copy of the ids.
  std::vector<SubscriptionId> ids;
  ids.reserve(subscribers_.size());
  for (const Entry& e : subscribers_) ids.push_back(e.id);
  for (SubscriptionId id : ids) {
    auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                           [id](const Entry& e) { return e.id == id; });
    if (it == subscribers_.end()) continue;
    Callback cb = it->callback;  // the entry may go away during the call
    if (cb) cb(balance);
  }
}

}  // namespace bg
