/*
 * Fills a level definition with every colour and booster, looks up tiles by position, and reads or
 * sets booster flags by type. Two switches tie each booster type to its own flag, and Initialize
 * goes through the setter, so a new booster needs a case in both.
 */
#include "level/level_info.h"

namespace bg {

void LevelInfo::Initialize() {
  // Without this a second call would list each colour twice.
  AvailableColors.clear();
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    AvailableColors.push_back(static_cast<ColorBubbleType>(i));
  }
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    SetBoosterAvailable(static_cast<PurchasableBoosterBubbleType>(i), true);
  }
}

const TileInfo* LevelInfo::GetTile(int row, int column) const {
  // Null stands for an empty slot as well as for a position outside the level. Rows can differ in
  // length, so the column is tested against its own row.
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= Tiles.size()) return nullptr;
  const auto& tiles = Tiles[static_cast<size_t>(row)].Tiles;
  if (static_cast<size_t>(column) >= tiles.size()) return nullptr;
  return tiles[static_cast<size_t>(column)].get();
}

bool LevelInfo::IsBoosterAvailable(PurchasableBoosterBubbleType type) const {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim: return IsSuperAimAvailable;
    case PurchasableBoosterBubbleType::RainbowBubble: return IsRainbowBombAvailable;
    case PurchasableBoosterBubbleType::HorizontalBomb: return IsHorizontalBombAvailable;
    case PurchasableBoosterBubbleType::CircleBomb: return IsCircleBombAvailable;
    case PurchasableBoosterBubbleType::ColorBomb: return IsColorBombAvailable;
  }
  // Reached only by a value outside the listed types.
  return false;
}

void LevelInfo::SetBoosterAvailable(PurchasableBoosterBubbleType type, bool available) {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim: IsSuperAimAvailable = available; break;
    case PurchasableBoosterBubbleType::RainbowBubble: IsRainbowBombAvailable = available; break;
    case PurchasableBoosterBubbleType::HorizontalBomb: IsHorizontalBombAvailable = available; break;
    case PurchasableBoosterBubbleType::CircleBomb: IsCircleBombAvailable = available; break;
    case PurchasableBoosterBubbleType::ColorBomb: IsColorBombAvailable = available; break;
  }
}

}  // namespace bg
