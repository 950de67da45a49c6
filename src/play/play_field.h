#pragma once
// The play field of a level (on the object named "GameScreen"): it builds a level on screen,
// holds the input lock that gates shooting, shakes bubbles on a landing, and tells whoever
// shows the level what the play loop decided. The game screen (the popups, the widgets, the
// level flow) listens to its signals; the play loop never knows a screen exists.
//
// Building a level, in this order (InitializeLevel does it):
//   MeasureTileSize() and InitializeObjectPools()   once, when the field is first used
//   BuildLevel(n)        LoadLevel -> BubbleFactory.PreLevelInitialize -> CreateLevel ->
//                        BubbleFactory.PostLevelInitialize
//   (the shooter and the shot queue)
//   SendGameInfo()       GameLogic.SetGameInfo with the values below
// and, when a level is already on the field, PrepareRebuild() first.
//
// Verdicts, each raised once per level attempt:
//   Won             the goals are met; the win is already recorded. `EndSequence` tells
//                   whether the leftover shots explode first (EndSequenceFinished follows).
//   EndSequenceFinished   the leftover shots are done: the win can be shown.
//   OutOfShots      the last shot has done everything and the goals are not met.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/bubble_types.h"
#include "level/game_logic_interface.h"
#include "level/level.h"
#include "level/level_info.h"
#include "level/level_utils.h"
#include "level/object_pool.h"
#include "platform/core/resources.h"
#include "platform/core/signal.h"
#include "platform/tween/tween.h"

namespace bg {

class GameLogic;
class GameScroll;
class Shooter;
class PlayerBubbles;
class Fox;
class Bubble;

struct LevelWon {
  int LevelNumber = 0;
  int Score = 0;
  int Stars = 0;
  bool EndSequence = false;  // the leftover shots explode before the win is shown
};

class PlayField final : public Component {
 public:
  // Set in the scene.
  Ref<bg::BubbleFactory> BubbleFactory;
  Ref<bg::BubblePool> BubblePool;
  Ref<bg::FxPool> FxPool;
  Ref<ObjectPool> ScoreTextPool;
  TemplateBuilder TopLineTemplate;
  Ref<bg::GameLogic> GameLogic;
  Ref<bg::GameScroll> GameScroll;
  Ref<bg::Shooter> Shooter;
  Ref<bg::PlayerBubbles> PlayerBubbles;
  Ref<bg::Fox> fox;
  // True while something drawn over the field (a popup) takes the player's touches. Set by
  // whoever shows the field; a bare field is never covered.
  std::function<bool()> IsCovered;
  // Where level definitions come from: the shipped level files when empty, else this (a level
  // tried or rated in the editor, given by its number).
  std::function<std::unique_ptr<LevelInfo>(int levelNum)> LevelSource;
  // False for a level played for practice (tried or rated in the editor): its win is recorded
  // nowhere.
  bool RecordsProgress = true;

  // --- verdicts (see the top of the file)
  Signal<const LevelWon&> Won;
  Signal<> EndSequenceFinished;
  Signal<> OutOfShots;
  // A bought booster fired at the top boundary had nothing to act on: it goes back to the stock.
  Signal<PurchasableBoosterBubbleType> BoosterReturned;
  // A level attempt begins: raised by InitializeLevel once the grid and its colour order are
  // built, before the first bubble is dealt (a replay recorder seeds the world's random source
  // here, so the colours dealt follow from its seed).
  Signal<int> AttemptStarting;
  // A booster was put to use in the level (a replay records it).
  Signal<PurchasableBoosterBubbleType> BoosterApplied;

  // One bubble's world size, from the sprite of the Black colour bubble.
  void MeasureTileSize();
  // Warms up every effect pool under FxPool and the score-text pool.
  void InitializeObjectPools();
  // Gives back every handed-out object of the pools under BubblePool, under FxPool and of the
  // score-text pool.
  void ResetObjectPools();

  // Loads the definition and makes an empty grid for it. A missing or broken level is logged
  // and leaves the field without a level (false).
  bool LoadLevel(int levelNum);
  // Slot positions, camera, bubbles, top line and leaves for the loaded level.
  void CreateLevel();
  void DrawTopLine();
  void DrawTopLeaves();
  // World y of the first bubble of row 0 (from the left); 0 when row 0 is empty.
  float GetTopRowHeight() const;

  // LoadLevel, the random colour order, CreateLevel and the dealt colours; false when the
  // level could not be loaded.
  bool BuildLevel(int levelNum);
  // Hands the built level to the play logic.
  void SendGameInfo();
  // Before a level is built again on this field: covers back to their pools, every pool
  // reset, the top line gone, leaves and slot positions cleared, the factory's colours cleared.
  void ClearLevel();

  // Builds level n and hands it to the shooter, the shot queue, the play logic and scrolling
  // (measuring and warming the pools the first time, clearing the level before when there is
  // one). False when it could not be loaded.
  bool InitializeLevel(int levelNum);
  // Clears the level on the field and the play loop's state of it, before another build.
  void PrepareRebuild();

  // The level in play (shared with the play logic and scrolling).
  const std::shared_ptr<Level>& level() const { return level_; }
  const std::shared_ptr<LevelInfo>& levelInfo() const { return levelInfo_; }
  const std::shared_ptr<TilePositions>& tilePositions() const { return tilePositions_; }
  const std::shared_ptr<LeafList>& leaves() const { return leaves_; }
  GameObject* topLine() const { return topLine_.get(); }
  float tileWidth() const { return tileWidth_; }
  float tileHeight() const { return tileHeight_; }
  float totalWidth() const { return totalWidth_; }
  float totalHeight() const { return totalHeight_; }
  ScreenLayoutInfo layoutInfo() const { return {tileWidth_, tileHeight_, totalWidth_, totalHeight_}; }

  // --- the input lock: taken by a shot, a scroll request, a void chain and the pause button.
  bool IsInputLocked = false;
  void LockInput() { IsInputLocked = true; }
  // Refused while a shot is under way: whichever of its parts ends last (the scroll, or a void
  // chain) releases the input, so one bubble flies at a time.
  void UnlockInput();
  // The last shot is in the air, or something it started is still to happen: its slide, waves,
  // drops, a void chain, the scroll request after its shake, or the scroll itself.
  bool IsShotUnderWay() const;
  // The one gate for a shot: shots left, no lock, the level started, nothing covering it.
  bool CanPlayerShoot() const;
  bool covered() const { return IsCovered && IsCovered(); }

  // False when the booster could not be applied now (the caller keeps it in stock).
  bool ApplyBooster(PurchasableBoosterBubbleType type);

  void MoveNeighbours(Bubble& shot, int row, float strength);
  Sequence ShakeBubble(Bubble& bubble, Vec3 offsetDir, float strength);

 protected:
  void Start() override;

 private:
  bool poolsReady_ = false;
  float tileWidth_ = 1, tileHeight_ = 1;
  float totalWidth_ = 0, totalHeight_ = 0;
  std::shared_ptr<Level> level_;
  std::shared_ptr<LevelInfo> levelInfo_;
  std::shared_ptr<TilePositions> tilePositions_ = std::make_shared<TilePositions>();
  ObjRef topLine_;
  std::shared_ptr<LeafList> leaves_ = std::make_shared<LeafList>();
};

}  // namespace bg
