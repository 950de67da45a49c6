#pragma once
// Turns level tiles and colour requests into bubbles taken from the pools, fixes the level's
// random colour order and keeps the colours the player may be dealt.

#include <vector>

#include "level/bubble_pool.h"
#include "level/bubble_types.h"
#include "level/game_logic_interface.h"
#include "platform/core/component.h"

namespace bg {

class Level;
struct LevelInfo;
struct TileInfo;

class BubbleFactory : public Component {
 public:
  Ref<IGameLogic> GameLogic;  // given to every bubble handed out
  Ref<bg::BubblePool> BubblePool;
  // Position i: the pool of the colour that RandomBubbleType value i stands for this level.
  std::vector<Ref<ObjectPool>> RandomizedColorBubblePools;
  // Where shot bubbles are dealt from.
  std::vector<Ref<ObjectPool>> ShootingColorBubblePools;
  // The colours behind the two lists above, position for position.
  std::vector<ColorBubbleType> RandomizedColors;
  std::vector<ColorBubbleType> ShootingColors;

  // Fixes the random colour order (stored under "num_available_colors" and
  // "available_colors_{i}"); call after loading the definition and before building the grid.
  // A stored order is used only when it holds exactly the level's colours (a restart of the
  // same level deals the same colours); otherwise a new order is drawn and stored.
  void PreLevelInitialize(LevelInfo& levelInfo);
  // Deals the colours present on the grid; after building it and whenever the grid changes.
  void PostLevelInitialize(const Level& level);
  // Deals the level's colours (the end-of-level sequence).
  void ResetAvailableShootingBubbles(const LevelInfo& levelInfo);
  // Between two levels on the same screen.
  void Reset();

  // The bubble for one tile, or null for an empty slot.
  GameObject* CreateBubble(const TileInfo* tile);
  // A bubble of this colour; its cover is left alone.
  GameObject* CreateColorBubble(ColorBubbleType type);
  // A bubble to shoot: each dealt colour equally likely.
  GameObject* CreateRandomColorBubble();
  void AddCover(GameObject& bubble, CoverType type);

  // The colour of RandomBubbleType value `index` this level (wrapping like the tiles do).
  ColorBubbleType RandomizedColor(int index) const;

  // Distinct colours on the grid's colour bubbles, first met first (row by row, left to right).
  static std::vector<ColorBubbleType> GetAvailableColorInLevel(const Level& level);
  bool IsPrimaryBubbleAvailableInLevel(const Level& level, ColorBubbleType type) const;
  bool IsSecondaryBubbleAvailableInLevel(const Level& level, ColorBubbleType type) const;

 private:
  GameObject* Take(ObjectPool* pool);
  // The stored order when it is readable and holds exactly the colours of `levelInfo`.
  bool ReadStoredOrder(const LevelInfo& levelInfo, std::vector<ColorBubbleType>& order) const;

  bool poolsInitialized_ = false;
};

}  // namespace bg
