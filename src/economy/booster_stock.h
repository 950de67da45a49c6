#pragma once
// The booster stock lives in the player record; every read and change goes through the
// DataManager, which saves the record at once. These helpers are what the booster shop, the
// in-level booster bar and rewards call; with no DataManager (a scene built without one) the
// stock reads as empty and a change is logged and dropped. Counts are kept within
// 0..kMaxBoosterStock.

#include "level/bubble_types.h"

namespace bg {

class CoinsSystem;

int GetBoosterStock(PurchasableBoosterBubbleType type);
void SetBoosterStock(PurchasableBoosterBubbleType type, int count);

// The booster shop of the booster bar: its prices come from the booster price record (which
// remote configuration may replace).
class BoosterShop {
 public:
  // One booster costs the kind's price P, three cost 3 × P − 10 but never less than P (any
  // other count costs P), and nothing costs less than 1: no price record makes a booster free.
  static int GetBoosterCost(PurchasableBoosterBubbleType type, int boosterCount);
  // The kind's pack size in the price record, whatever the count.
  static int GetBoosterAmount(PurchasableBoosterBubbleType type, int boosterCount);

  enum class Result { Bought, NotEnoughCoins, Refused };
  // `boosterCount` boosters for GetBoosterCost coins: the balance, the record's coin and the
  // new stock in one write, so the player either pays and gets all of them or keeps the coins.
  // Refused, with nothing spent, for a count below 1, with no player record, when the stock
  // would pass kMaxBoosterStock, or when the store refused the write.
  static Result Buy(PurchasableBoosterBubbleType type, int boosterCount, CoinsSystem& coins);
};

}  // namespace bg
