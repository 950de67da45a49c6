/*
 * Reads, sets and sells booster counts held in the player record. A sale runs in a fixed order:
 * price, balance, record and slot, stock limit, and only then the one Pay call that writes coins
 * and count, so each earlier return leaves both untouched.
 */
#include "economy/booster_stock.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "account/data_manager.h"
#include "economy/coins_system.h"
#include "economy/stock_limits.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"
#include "services/game_data.h"

namespace bg {

namespace {
std::string StockName(PurchasableBoosterBubbleType type) {
  return "booster stock of " + std::string(ToString(type)) + " in the player record";
}
}  // namespace

int GetBoosterStock(PurchasableBoosterBubbleType type) {
  DataManager* data = DataManager::Instance;
  return data ? ClampStoredStock(StockName(type), data->GetBoosterValue(type), 0, kMaxBoosterStock) : 0;
}

void SetBoosterStock(PurchasableBoosterBubbleType type, int count) {
  DataManager* data = DataManager::Instance;
  if (!data) {
    Log::Error("booster stock change with no player record: " + std::string(ToString(type)));
    return;
  }
  // Out-of-range counts are pulled to the nearest limit here, while Buy refuses them, since a
  // clamped sale would charge for boosters not given.
  data->UpdateBoosterValue(type, std::clamp(count, 0, kMaxBoosterStock));
}

int BoosterShop::GetBoosterCost(PurchasableBoosterBubbleType type, int boosterCount) {
  // Held in 64 bits so that tripling a large price can't overflow before the clamp. A price of 20
  // makes a pack of three cost 50; at 4 the pack would come to 2, so the single price of 4 stands.
  const int64_t price = GameData::Instance().boosterPrice.PriceOf(type);
  // The pack of three costs ten less than three singles, never less than one single; nothing is
  // ever free, whatever a price from outside says.
  const int64_t cost = boosterCount == 3 ? std::max(3 * price - 10, price) : price;
  return static_cast<int>(std::clamp<int64_t>(cost, 1, kMaxCoins));
}

int BoosterShop::GetBoosterAmount(PurchasableBoosterBubbleType type, int /*boosterCount*/) {
  return GameData::Instance().boosterPrice.AmountOf(type);
}

BoosterShop::Result BoosterShop::Buy(PurchasableBoosterBubbleType type, int boosterCount, CoinsSystem& coins) {
  const int cost = GetBoosterCost(type, boosterCount);
  if (CoinsSystem::Balance() < cost) return Result::NotEnoughCoins;
  const auto index = static_cast<size_t>(ToIndex(type));
  DataManager* data = DataManager::Instance;
  if (boosterCount < 1 || !data || index >= data->playerData().boosterList.size()) {
    Log::Error("a booster purchase with no place in the player record: nothing is charged");
    return Result::Refused;
  }
  const int64_t after = static_cast<int64_t>(GetBoosterStock(type)) + boosterCount;
  if (after > kMaxBoosterStock) {
    Log::Warning("a booster purchase would pass the stock limit of " + std::to_string(kMaxBoosterStock) +
                 ": nothing is charged");
    return Result::Refused;
  }
  // The batch is empty because the count travels in the record change; the lambda sets the total
  // checked above rather than adding to the record.
  const bool paid = coins.Pay(cost, PreferenceBatch(), [index, after](PlayerData& record) {
    record.boosterList[index] = static_cast<int>(after);
  });
  return paid ? Result::Bought : Result::Refused;
}

}  // namespace bg
