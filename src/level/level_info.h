#pragma once
// One level definition as loaded from content/levels/N.json (see content/README.md for the file
// format). Read-only during play, except the two things the level start fills in: the shuffled
// colour order (BubbleFactory) and each CollectRandomBubblesGoal's ConcreteType (goals widget).

#include <memory>
#include <string>
#include <vector>

#include "level/bubble_types.h"
#include "level/level_goal.h"

namespace bg {

// One slot of a level definition. A null entry, or a plain TileInfo, is an empty slot.
struct TileInfo {
  virtual ~TileInfo() = default;
};

struct BubbleTileInfo : TileInfo {
  BubbleTileInfo() = default;
  BubbleTileInfo(ColorBubbleType type, bg::CoverType cover) : Type(type), CoverType(cover) {}
  ColorBubbleType Type = ColorBubbleType::Black;
  bg::CoverType CoverType = bg::CoverType::None;
};

// Stands for the N-th colour of the level's random colour order.
struct RandomBubbleTileInfo : TileInfo {
  RandomBubbleTileInfo() = default;
  RandomBubbleTileInfo(RandomBubbleType type, bg::CoverType cover) : Type(type), CoverType(cover) {}
  RandomBubbleType Type = RandomBubbleType::Random1;
  bg::CoverType CoverType = bg::CoverType::None;
};

struct BlockerTileInfo : TileInfo {
  BlockerTileInfo() = default;
  explicit BlockerTileInfo(BlockerBubbleType type) : BubbleType(type) {}
  BlockerBubbleType BubbleType = BlockerBubbleType::Stone;
};

struct BoosterTileInfo : TileInfo {
  BoosterTileInfo() = default;
  explicit BoosterTileInfo(BoosterBubbleType type) : BubbleType(type) {}
  BoosterBubbleType BubbleType = BoosterBubbleType::Bomb;
};

struct CollectableTileInfo : TileInfo {
  CollectableTileInfo() = default;
  explicit CollectableTileInfo(CollectableBubbleType type) : Type(type) {}
  CollectableBubbleType Type = CollectableBubbleType::Fish;
};

struct LevelRow {
  std::vector<std::unique_ptr<TileInfo>> Tiles;  // left to right; null = empty slot
};

struct LevelInfo {
  int Number = 0;
  int Rows = 0;
  int Columns = 0;     // slots of an even row; odd rows have Columns - 1
  int NumBubbles = 0;  // shots the player starts with
  int Star1Score = 0, Star2Score = 0, Star3Score = 0;
  std::string BackgroundSprite;  // name of the background picture
  std::vector<LevelRow> Tiles;   // top row first
  std::vector<ColorBubbleType> AvailableColors;
  std::vector<std::unique_ptr<LevelGoal>> Goals;
  bool IsSuperAimAvailable = false;
  bool IsRainbowBombAvailable = false;
  bool IsHorizontalBombAvailable = false;
  bool IsCircleBombAvailable = false;
  bool IsColorBombAvailable = false;

  // Defaults for a freshly made definition: all ten colours in value order, every booster on.
  void Initialize();

  // The tile at (row, column), or null when the slot is empty or outside the definition.
  const TileInfo* GetTile(int row, int column) const;

  // The stars a win with this score earns: 3 and 2 by their thresholds, else 1 (the score bar
  // lit the first at its threshold, and no won level is left without a star).
  int StarsForWin(int score) const {
    if (score >= Star3Score) return 3;
    if (score >= Star2Score) return 2;
    return 1;
  }

  // Whether the in-level button of a bought booster is usable in this level.
  bool IsBoosterAvailable(PurchasableBoosterBubbleType type) const;
  void SetBoosterAvailable(PurchasableBoosterBubbleType type, bool available);

  // Has a goal of kind G.
  template <class G>
  bool HasGoal() const {
    for (const auto& g : Goals) {
      if (dynamic_cast<const G*>(g.get())) return true;
    }
    return false;
  }
};

}  // namespace bg
