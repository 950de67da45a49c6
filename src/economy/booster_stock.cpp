#include "economy/booster_stock.h"

#include <string>

#include "account/data_manager.h"
#include "platform/core/log.h"

namespace bg {

int GetBoosterStock(PurchasableBoosterBubbleType type) {
  DataManager* data = DataManager::Instance;
  return data ? data->GetBoosterValue(type) : 0;
}

void SetBoosterStock(PurchasableBoosterBubbleType type, int count) {
  DataManager* data = DataManager::Instance;
  if (!data) {
    Log::Error("booster stock change with no player record: " + std::string(ToString(type)));
    return;
  }
  data->UpdateBoosterValue(type, count < 0 ? 0 : count);
}

}  // namespace bg
