/*
 * Turns tile descriptions and colour requests into pooled bubble objects, and keeps two pairs of
 * matching lists: the level's drawn colour order, read for random tiles, and the colours a shot
 * may have. PreLevelInitialize takes the order from preferences or a fresh shuffle and must run
 * before CreateBubble meets a random tile; once the grid stands, PostLevelInitialize refills the
 * shooting lists from what it holds. Bubbles leave through Take, which draws from a pool and
 * passes on the game logic; covers go straight from their pool onto the bubble.
 */
#include "level/bubble_factory.h"

#include <algorithm>
#include <string>

#include "level/bubble.h"
#include "level/level.h"
#include "level/level_info.h"
#include "level/list_shuffle.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

// Gathers the count and the entries in one batch and commits once. Entries of an earlier, longer
// order are not removed here; the reader stops at the count and never looks at them.
void StoreOrder(const std::vector<ColorBubbleType>& colors) {
  PreferenceBatch batch;
  batch.SetInt(PreferenceKeys::NumAvailableColors, static_cast<int>(colors.size()));
  for (size_t i = 0; i < colors.size(); ++i) {
    batch.SetInt(PreferenceKeys::AvailableColorKey(static_cast<int>(i)), ToIndex(colors[i]));
  }
  Preferences::Commit(batch);
}

// Takes the list by value, so the caller's own order survives the sort.
std::vector<ColorBubbleType> Sorted(std::vector<ColorBubbleType> colors) {
  std::sort(colors.begin(), colors.end());
  return colors;
}
}  // namespace

bool BubbleFactory::ReadStoredOrder(const LevelInfo& levelInfo, std::vector<ColorBubbleType>& order) const {
  int n = Preferences::GetInt(PreferenceKeys::NumAvailableColors, 0);
  // A missing count reads as 0 and fails here; the upper bound keeps a damaged count from driving
  // the loop.
  if (n <= 0 || n > kNumColorBubbleTypes) return false;
  order.clear();
  for (int i = 0; i < n; ++i) {
    // The default -1 makes a missing entry fail the range check below.
    int v = Preferences::GetInt(PreferenceKeys::AvailableColorKey(i), -1);
    if (v < 0 || v >= kNumColorBubbleTypes) return false;
    order.push_back(static_cast<ColorBubbleType>(v));
  }
  // Compares contents and ignores order: {Red, Blue} matches {Blue, Red}, but a repeated colour
  // must repeat equally often on both sides.
  return Sorted(order) == Sorted(levelInfo.AvailableColors);
}

void BubbleFactory::PreLevelInitialize(LevelInfo& levelInfo) {
  std::vector<ColorBubbleType> order;
  if (!ReadStoredOrder(levelInfo, order)) {
    // None stored, a damaged one, or another level's: this level gets an order of its own.
    if (Preferences::HasKey(PreferenceKeys::NumAvailableColors)) {
      Log::Info("stored random colour order is not level " + std::to_string(levelInfo.Number) +
                "'s; drawing a new one");
    }
    // Shuffles the level's own list in place. When a stored order is accepted instead, that list
    // keeps the sequence it came with and only `order` holds the drawn one.
    ListShuffle::Shuffle(levelInfo.AvailableColors);
    StoreOrder(levelInfo.AvailableColors);
    order = levelInfo.AvailableColors;
  }
  bg::BubblePool* pools = BubblePool.get();
  // Appends without clearing: unless Reset ran since the last level, the old colours stay in front
  // and random tiles resolve to them.
  for (ColorBubbleType c : order) {
    RandomizedColorBubblePools.emplace_back(pools ? pools->GetColorBubblePool(c) : nullptr);
    RandomizedColors.push_back(c);
  }
  // Runs once per factory, over the pools listed at that moment; Reset leaves the flag set.
  if (!poolsInitialized_) {
    poolsInitialized_ = true;
    for (auto& p : RandomizedColorBubblePools) {
      if (p) p->Initialize();
    }
    for (auto& p : ShootingColorBubblePools) {
      if (p) p->Initialize();
    }
  }
}

std::vector<ColorBubbleType> BubbleFactory::GetAvailableColorInLevel(const Level& level) {
  std::vector<ColorBubbleType> colors;
  bool seen[kNumColorBubbleTypes] = {};
  for (const auto& row : level.Tiles) {
    for (Bubble* b : row) {
      const ColorBubble* cb = b ? b->AsColor() : nullptr;
      if (!cb) continue;
      int i = ToIndex(cb->Type);
      // The range check comes before seen[i] is read, so an odd type value cannot index past the
      // array.
      if (i < 0 || i >= kNumColorBubbleTypes || seen[i]) continue;
      seen[i] = true;
      colors.push_back(cb->Type);
    }
  }
  return colors;
}

void BubbleFactory::PostLevelInitialize(const Level& level) {
  // Cleared first, because this runs again after each grid change. A grid without colour bubbles
  // leaves both lists empty, and CreateRandomColorBubble then falls back on the randomized ones.
  ShootingColorBubblePools.clear();
  ShootingColors.clear();
  bg::BubblePool* pools = BubblePool.get();
  for (ColorBubbleType c : GetAvailableColorInLevel(level)) {
    // A missing pool still takes a place, which keeps pools and colours aligned by position.
    ShootingColorBubblePools.emplace_back(pools ? pools->GetColorBubblePool(c) : nullptr);
    ShootingColors.push_back(c);
  }
}

void BubbleFactory::ResetAvailableShootingBubbles(const LevelInfo& levelInfo) {
  ShootingColorBubblePools.clear();
  ShootingColors.clear();
  bg::BubblePool* pools = BubblePool.get();
  // Reads the level's list and not the grid, so colours can still be dealt after their last bubble
  // has gone.
  for (ColorBubbleType c : levelInfo.AvailableColors) {
    ShootingColorBubblePools.emplace_back(pools ? pools->GetColorBubblePool(c) : nullptr);
    ShootingColors.push_back(c);
  }
}

void BubbleFactory::Reset() {
  RandomizedColorBubblePools.clear();
  RandomizedColors.clear();
  ShootingColorBubblePools.clear();
  ShootingColors.clear();
}

GameObject* BubbleFactory::Take(ObjectPool* pool) {
  if (!pool) {
    Log::Error("bubble factory: no pool for this kind of bubble; the slot stays empty");
    return nullptr;
  }
  GameObject* o = pool->GetObject();
  if (Bubble* b = o ? o->GetComponent<Bubble>() : nullptr) b->GameLogic = GameLogic;
  return o;
}

ColorBubbleType BubbleFactory::RandomizedColor(int index) const {
  if (RandomizedColors.empty()) return ColorBubbleType::Black;
  auto n = static_cast<int>(RandomizedColors.size());
  // The second modulo handles negative indexes: with four colours, -1 gives -1, then 3, then 3,
  // while 5 gives 1.
  return RandomizedColors[static_cast<size_t>(((index % n) + n) % n)];
}

GameObject* BubbleFactory::CreateBubble(const TileInfo* tile) {
  bg::BubblePool* pools = BubblePool.get();
  if (!tile || !pools) return nullptr;
  ObjectPool* pool = nullptr;
  CoverType cover = CoverType::None;
  bool colour = false;
  if (auto* t = dynamic_cast<const BubbleTileInfo*>(tile)) {
    pool = pools->GetColorBubblePool(t->Type);
    cover = t->CoverType;
    colour = true;
  } else if (auto* r = dynamic_cast<const RandomBubbleTileInfo*>(tile)) {
    if (RandomizedColorBubblePools.empty()) {
      Log::Error("bubble factory: a random tile before the colour order was drawn");
      return nullptr;
    }
    auto n = static_cast<int>(RandomizedColorBubblePools.size());
    // Wraps like RandomizedColor: with four colours, value 5 takes entry 1. The type's value must
    // not be negative.
    pool = RandomizedColorBubblePools[static_cast<size_t>(ToIndex(r->Type) % n)].get();
    cover = r->CoverType;
    colour = true;
  } else if (auto* bl = dynamic_cast<const BlockerTileInfo*>(tile)) {
    pool = pools->GetBlockerBubblePool(bl->BubbleType);
  } else if (auto* bo = dynamic_cast<const BoosterTileInfo*>(tile)) {
    pool = pools->GetBoosterBubblePool(bo->BubbleType);
  } else if (auto* co = dynamic_cast<const CollectableTileInfo*>(tile)) {
    pool = pools->GetCollectableBubblePool(co->Type);
  } else {
    return nullptr;  // a plain TileInfo is an empty slot
  }
  GameObject* o = Take(pool);
  if (!o || !colour) return o;
  if (auto* cb = o->GetComponent<ColorBubble>()) {
    // Written for None too, so a reused bubble does not keep the cover type of its earlier use.
    cb->CoverType = cover;
    if (cover != CoverType::None) AddCover(*o, cover);
  }
  return o;
}

GameObject* BubbleFactory::CreateColorBubble(ColorBubbleType type) {
  bg::BubblePool* pools = BubblePool.get();
  return Take(pools ? pools->GetColorBubblePool(type) : nullptr);
}

GameObject* BubbleFactory::CreateRandomColorBubble() {
  const auto& list = !ShootingColorBubblePools.empty() ? ShootingColorBubblePools : RandomizedColorBubblePools;
  if (list.empty()) {
    Log::Error("bubble factory: no colour to deal");
    return nullptr;
  }
  // The result is used directly as an index, so Range has to exclude its upper bound.
  int i = world().random.Range(0, static_cast<int>(list.size()));
  return Take(list[static_cast<size_t>(i)].get());
}

void BubbleFactory::AddCover(GameObject& bubble, CoverType type) {
  // The type is recorded before the pool is looked up. With None, the empty first entry of the
  // cover pools ends the method at the null check.
  if (auto* cb = bubble.GetComponent<ColorBubble>()) cb->CoverType = type;
  bg::BubblePool* pools = BubblePool.get();
  ObjectPool* pool = pools ? pools->GetCoverPool(type) : nullptr;
  if (!pool) return;
  GameObject* cover = pool->GetObject();
  if (!cover) return;
  // Keeps the cover's local values under its new parent; the zero position then centres it,
  // wherever its last use left it.
  cover->transform().SetParent(&bubble.transform(), /*worldPositionStays=*/false);
  cover->transform().localPosition = Vec3(0, 0, 0);
}

bool BubbleFactory::IsPrimaryBubbleAvailableInLevel(const Level& level, ColorBubbleType type) const {
  // Walks the whole grid on each call, so the answer follows the current tiles and not the
  // shooting lists.
  auto colors = GetAvailableColorInLevel(level);
  return std::find(colors.begin(), colors.end(), type) != colors.end();
}

bool BubbleFactory::IsSecondaryBubbleAvailableInLevel(const Level& level, ColorBubbleType type) const {
  return IsPrimaryBubbleAvailableInLevel(level, type);
}

}  // namespace bg
