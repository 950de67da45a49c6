#pragma once
// What the level model needs from the play logic. The play logic (GameLogic) implements it;
// bubbles and the factory hold it so they need nothing else from the play loop.

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace bg {

class Bubble;
class Level;
struct LevelInfo;

// World position of every slot centre, row by row: point (r, c) is slot (r, c). Shared by the
// game screen, the play logic and scrolling (one list object).
using TilePositions = std::vector<std::vector<Vec2>>;
// One entry per column of row 0: the leaf hanging above it, or empty. Shared the same way; the
// play logic empties an entry when it releases that leaf.
using LeafList = std::vector<ObjRef>;

class IGameLogic : public Component {
 public:
  // A shot in flight touched a grid bubble.
  virtual void HandleMatches(Bubble* shot, Bubble* touched) = 0;
  // Hands over a freshly built level; the values are stored as they are.
  virtual void SetGameInfo(std::shared_ptr<Level> level, std::shared_ptr<LevelInfo> levelInfo,
                           float tileWidth, float tileHeight, float totalWidth, float totalHeight,
                           std::shared_ptr<TilePositions> tilePositions,
                           std::shared_ptr<LeafList> leaves) = 0;
};

}  // namespace bg
