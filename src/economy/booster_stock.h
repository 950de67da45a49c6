#pragma once
// The booster stock lives in the player record; every read and change goes through the
// DataManager, which saves the record at once. These two helpers are what the booster shop,
// the in-level booster bar and rewards call; with no DataManager (a scene built without one)
// the stock reads as empty and a change is logged and dropped.

#include "level/bubble_types.h"

namespace bg {

int GetBoosterStock(PurchasableBoosterBubbleType type);
void SetBoosterStock(PurchasableBoosterBubbleType type, int count);

}  // namespace bg
