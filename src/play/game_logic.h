#pragma once
// The referee of a level. Told when a flying bubble stops (against a grid bubble or the top
// boundary), it seats the bubble in a free slot, resolves what the shot does (colour groups,
// touched boosters, the energy bubble and bought boosters), pops bubbles in timed waves
// outward from the shot, drops every group that no longer hangs from the top row, scores and
// counts, and after each shot decides whether the level is won, out of shots, or goes on.
//
// Timing of an ordinary shot (from the contact): seated at once with a 0.05 s slide; resolved
// at its end; the group pops one bubble every 0.05 s, nearest first, each destroyed 0.03 s
// after its explode animation starts; the hanging groups drop 0.02 s after the last pop; every
// landing, wave and drop asks for a scroll, and the scroll that follows the last request
// releases the input, once nothing of the shot is left to happen. No verdict is reached while a
// shot is in the air or anything it started is still resolving.

#include <functional>
#include <memory>
#include <vector>

#include "level/bubble.h"
#include "level/game_logic_interface.h"
#include "level/game_state.h"
#include "level/level_info.h"
#include "level/level_utils.h"
#include "platform/core/routine.h"
#include "platform/tween/tween.h"

namespace bg {

class PlayField;
class GameScroll;
class PlayerBubbles;
class BubbleFactory;
class FxPool;
class ObjectPool;
class BubbleDestroyAnimation;
struct GameConfiguration;

class GameLogic final : public IGameLogic {
 public:
  // --- set by the scene
  const GameConfiguration* gameConfig = nullptr;
  Ref<PlayField> playField;
  Ref<GameScroll> gameScroll;
  Ref<PlayerBubbles> playerBubbles;
  Ref<BubbleFactory> bubbleFactory;
  Ref<FxPool> fxPool;
  Ref<ObjectPool> scoreTextPool;
  Ref<BubbleDestroyAnimation> bubbleDestroyAnimation;
  // The in-level score display (the score bar's UpdateScore); may be empty.
  std::function<void(int score)> UpdateScore;

  // --- readable by others; written only here
  bg::GameState GameState;
  bool GameStarted = false;
  bool GameWon = false;
  bool GameLost = false;
  bool IsChainingVoids = false;
  bool IsFall = false;
  bool IsCombo = false;

  // --- shots
  void HandleMatches(Bubble* shot, Bubble* touched) override;
  void HandleMatches(Bubble* shot, int row, int column);
  void HandleTopRowMatches(Bubble* shot);
  void RunPostShootingLogic(Bubble* shot);

  // --- destruction
  void DestroyTiles(BubbleList bubbles, bool fall, bool transformVoids);
  void DestroyBubble(Bubble* bubble, bool transformVoids);
  void DestroyBubbleFalling(Bubble* bubble);
  void OnBubbleExploded(Bubble* bubble);
  void RemoveFloatingBubbles();
  void CheckGoals();
  void UpdateAvailableColors();

  // --- special bubbles, blockers, covers, leaves, voids
  bool ResolveTouchedBoosterBubbles(Bubble* shot);
  void ResolveTouchedClouds(Bubble* shot);
  void DestroyStones(Bubble* bubble);
  BubbleList TransformVoidBubbles(Bubble* bubble);
  void RemoveCover(Bubble* bubble);
  void DestroyLeaf(int column);

  // --- level flow
  void StartGame();
  void EndGame();
  void Reset();
  void ContinueGame(int noOfBubble);
  // The leftover shots of a won level have all exploded: the final score is recorded.
  void OnEndOfGameSequenceFinished();
  void SetGameInfo(std::shared_ptr<Level> level, std::shared_ptr<LevelInfo> levelInfo,
                   float tileWidth, float tileHeight, float totalWidth, float totalHeight,
                   std::shared_ptr<TilePositions> tilePositions,
                   std::shared_ptr<LeafList> leaves) override;
  Level* GetLevel() const { return level_.get(); }
  LevelInfo* GetLevelInfo() const { return levelInfo_.get(); }
  ScreenLayoutInfo LayoutInfo() const;
  TilePositions* GetTilePositions() const { return tilePositions_.get(); }
  LeafList* GetLeaves() const { return leaves_.get(); }
  float TileWidth() const { return tileWidth_; }
  float TileHeight() const { return tileHeight_; }

  // The explosion order of a set: ring by ring around `centre`, each ring in its own order, as
  // far as the set reaches. A bubble no ring holds is logged and comes last.
  static BubbleList SimulatedRingExplodeBubbles(const Level& level, Bubble* centre, BubbleList bubbles);

  // --- state for tools and tests
  // Something of the last shot is still to happen: a slide, a wave, a drop or a void chain.
  bool IsResolving() const;
  // The last shot is in the air.
  bool IsShotInFlight() const;
  // The scroll the last landing asks for once its shake is over is still to be asked for.
  bool IsScrollRequestDue() const { return scrollRequest_.IsActive(); }
  int VoidCounter() const { return voidCounter_; }
  const BubbleList& CurrentExplodingBubbles() const { return currentExplodingBubbles_; }
  Bubble* LastTouchedBubble() const { return lastTouchedBubble_.get(); }
  bool DidBubbleCollideWithTop() const { return didBubbleCollideWithTop_; }
  bool IsPraiseTimerRunning() const { return praiseTimer_ != 0; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  struct WaveEntry {
    Ref<Bubble> bubble;
    int row = 0, column = 0;
    bool heldSlot = false;  // held (row, column) when the wave was ordered
  };

  // The wave: the bubble at place i of the order pops i x 0.05 s after the first.
  void RingExplodeBubbles(const BubbleList& ordered, bool transformVoids);
  Routine ExplodeInWave(WaveEntry entry, double delay, std::shared_ptr<size_t> left, bool transformVoids,
                        const Level* forLevel);
  void EndOfWave();
  Routine RemoveFloatingBubblesRoutine(const Level* forLevel);
  Routine WaitAndApplyEffect(int count);
  Routine ChainVoids(const Level* forLevel);
  Routine RemoveCoverLater(ObjRef cover, ObjRef bubble, CoverType kind, Vec3 position);
  void ScheduleScrollAfter(float seconds);
  void NotSeated(Bubble* shot);
  void ReturnToPool(Bubble& bubble);
  bool HoldsSlot(const Bubble& bubble) const;
  bool IsStillLevel(const Level* forLevel) const { return forLevel == level_.get(); }
  void PlaceFx(ObjectPool* pool, Vec3 position);
  Bubble* LastOtherBubbleOfTopRow(const Bubble& shot) const;
  void ReturnBooster(PurchasableBoosterBubble& booster);

  std::shared_ptr<Level> level_;
  std::shared_ptr<LevelInfo> levelInfo_;
  float tileWidth_ = 0, tileHeight_ = 0, totalWidth_ = 0, totalHeight_ = 0;
  std::shared_ptr<TilePositions> tilePositions_;
  std::shared_ptr<LeafList> leaves_;

  std::vector<Ref<Bubble>> newBubbles_;
  bool shouldChainVoids_ = false;
  int voidCounter_ = 0;
  BubbleList currentExplodingBubbles_;
  Ref<Bubble> lastShotBubble_;
  Ref<Bubble> lastTouchedBubble_;
  bool didBubbleCollideWithTop_ = false;
  RoutineId praiseTimer_ = 0;
  TweenRef scrollRequest_;

  // What is still to happen for the shots in play; the loss waits until nothing is.
  int pendingSlides_ = 0;
  int pendingWaveEntries_ = 0;
  int pendingFloatingRemovals_ = 0;
};

}  // namespace bg
