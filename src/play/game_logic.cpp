#include "play/game_logic.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "account/data_manager.h"
#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/covers.h"
#include "level/events.h"
#include "level/game_configuration.h"
#include "level/gameplay_constants.h"
#include "level/object_pool.h"
#include "platform/core/log.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/tween/tweens.h"
#include "play/bubble_destroy_animation.h"
#include "play/game_scroll.h"
#include "play/play_fx.h"
#include "play/play_field.h"
#include "play/player_bubbles.h"
#include "play/score_text.h"
#include "play/shot_tracer.h"
#include "play/update_visibility.h"
#include "services/test_result_data_manager.h"

namespace bg {

namespace {

constexpr float SlideDuration = 0.05f;
constexpr float WaveStep = 0.05f;
constexpr float ExplodeToDestroy = 0.03f;
constexpr float PraiseDelay = 1.0f;
constexpr int PraiseMinimum = 6;

bool IsIceCovered(const Bubble& b) {
  const ColorBubble* c = b.AsColor();
  return c && c->CoverType == CoverType::Ice;
}

bool IsBlocker(const Bubble& b, BlockerBubbleType type) {
  if (b.kind() != BubbleKind::Blocker) return false;
  return static_cast<const BlockerBubble&>(b).Type == type;
}

void MakeKinematic(Bubble& b) {
  if (auto* body = b.gameObject().GetComponent<Rigidbody2D>()) {
    if (body->bodyType() != RigidbodyType2D::Kinematic) body->SetBodyType(RigidbodyType2D::Kinematic);
  }
}

bool Contains(const BubbleList& list, const Bubble* b) {
  return std::find(list.begin(), list.end(), b) != list.end();
}

}  // namespace

void GameLogic::Start() {
  Wired(playField, "GameLogic.playField");
  Wired(gameScroll, "GameLogic.gameScroll");
  Wired(playerBubbles, "GameLogic.playerBubbles");
  Wired(bubbleFactory, "GameLogic.bubbleFactory");
}

// ------------------------------------------------------------------------------- set-up

void GameLogic::SetGameInfo(std::shared_ptr<Level> level, std::shared_ptr<LevelInfo> levelInfo,
                            float tileWidth, float tileHeight, float totalWidth, float totalHeight,
                            std::shared_ptr<TilePositions> tilePositions,
                            std::shared_ptr<LeafList> leaves) {
  // The level, the tile positions and the leaves are shared with the caller, not copied: a slot
  // emptied here is empty for every holder.
  level_ = std::move(level);
  levelInfo_ = std::move(levelInfo);
  tileWidth_ = tileWidth;
  tileHeight_ = tileHeight;
  totalWidth_ = totalWidth;
  totalHeight_ = totalHeight;
  tilePositions_ = std::move(tilePositions);
  leaves_ = std::move(leaves);
  // Grid bubbles only need to be touched by the shot, the one dynamic body; kinematic ones cost
  // the physics far less (and a bubble that was a shot comes back from its pool dynamic).
  if (level_) {
    for (auto& row : level_->Tiles) {
      for (Bubble* b : row) {
        if (b) MakeKinematic(*b);
      }
    }
  }
}

ScreenLayoutInfo GameLogic::LayoutInfo() const {
  return {tileWidth_, tileHeight_, totalWidth_, totalHeight_};
}

void GameLogic::OnDestroy() { StopAllRoutines(); }

// Row and Column alone prove nothing, as a bubble can keep its old numbers after leaving the grid.
// The slot has to point back at it.
bool GameLogic::HoldsSlot(const Bubble& bubble) const {
  return level_ && level_->GetTile(bubble.Row, bubble.Column) == &bubble;
}

// Each counter goes up when the work is scheduled and down when it runs or is given up. A path
// that forgets the second half would keep CheckGoals from ever deciding again.
bool GameLogic::IsResolving() const {
  return pendingSlides_ > 0 || pendingWaveEntries_ > 0 || pendingFloatingRemovals_ > 0 ||
         voidCounter_ > 0;
}

bool GameLogic::IsShotInFlight() const {
  const Bubble* shot = playerBubbles ? playerBubbles->LastShotBubble.get() : nullptr;
  return shot && shot->IsShooting();
}

// An object that no pool takes back is switched off instead, so it leaves the screen either way.
void GameLogic::ReturnToPool(Bubble& bubble) {
  if (!ObjectPool::ReturnToPool(bubble.gameObject())) bubble.gameObject().SetActive(false);
}

void GameLogic::PlaceFx(ObjectPool* pool, Vec3 position) {
  if (!pool) return;
  if (GameObject* fx = pool->GetObject()) fx->transform().SetPosition(position);
}

// ------------------------------------------------------------------------------- shots

void GameLogic::HandleMatches(Bubble* shot, Bubble* touched) {
  if (!shot || !touched) return;
  if (!HoldsSlot(*touched)) {
    // Only grid bubbles stop a shot. A touch of a bubble outside the grid (the next bubble
    // waiting beside the shooter) would otherwise leave the shot hanging in mid-air with the
    // input locked for good: the flight goes on.
    shot->Shoot(shot->ShootDirection().xy());
    return;
  }
  // Remembered because the resolution runs after the slide and is handed only the shot.
  lastShotBubble_ = shot;
  lastTouchedBubble_ = touched;
  HandleMatches(shot, touched->Row, touched->Column);
}

void GameLogic::HandleTopRowMatches(Bubble* shot) {
  if (!shot || !level_ || !tilePositions_ || tilePositions_->empty()) return;
  shot->ForceStop();
  // No bubble was touched, so lastTouchedBubble_ may still be that of an earlier shot. The flag
  // keeps RunPostShootingLogic from using it, and has to be cleared on every way out.
  didBubbleCollideWithTop_ = true;
  // The shot of record for what its landing sets off (a grid colour bomb takes its colour).
  lastShotBubble_ = shot;
  std::vector<Vec2> top = (*tilePositions_)[0];
  // Cut to the slots the row really has: with 11 positions and 10 tiles, the column chosen is at
  // most 9.
  top.resize(std::min(top.size(), level_->Tiles.empty() ? 0 : level_->Tiles[0].size()));
  int column = ShotTracer::ChooseTopColumn(top, shot->Position().xy());
  if (column < 0) {
    NotSeated(shot);
    return;
  }
  HandleMatches(shot, 0, column);
}

void GameLogic::HandleMatches(Bubble* shot, int row, int column) {
  if (!shot || !level_) return;
  std::optional<EmptyTileInfo> slot =
      ShotTracer::ChooseLandingSlot(*level_, row, column, LayoutInfo(), shot->Position().xy());
  if (!slot) {
    NotSeated(shot);
    return;
  }

  // The slide to the slot, then the resolution.
  Vec3 target(slot->Position.x, slot->Position.y, shot->Position().z);
  ++pendingSlides_;
  Ref<Bubble> shotRef(shot);
  const Level* forLevel = level_.get();
  Tweens::Of(world())
      .Move(shot->gameObject(), target, SlideDuration)
      .SetLink(gameObject())
      .OnComplete([this, shotRef, forLevel] {
        // Lowered first, whatever happened to the shot or the level, and before the resolution,
        // whose own CheckGoals would otherwise be held off by this slide.
        --pendingSlides_;
        if (Bubble* s = shotRef.get(); s && IsStillLevel(forLevel)) RunPostShootingLogic(s);
      });

  // The slot is taken at once, during the slide. A seated bubble's body goes still.
  MakeKinematic(*shot);
  // A landing below the last row needs that row to exist before Tiles is indexed.
  if (slot->Row >= level_->Rows) level_->AddBottomRow();
  level_->Tiles[static_cast<size_t>(slot->Row)][static_cast<size_t>(slot->Column)] = shot;
  shot->Row = slot->Row;
  shot->Column = slot->Column;

  // The landing ripples through the rows around it; the scroll is asked for once the shot's
  // own shake is over.
  float shakeLength = 0.35f;
  if (PlayField* screen = playField.get()) {
    // Rows next to the landing move by 0.12, those two away by 0.06. Near the top r - 2 is
    // negative, so MoveNeighbours is also asked for rows that do not exist.
    const int r = slot->Row;
    screen->MoveNeighbours(*shot, r - 2, 0.06f);
    screen->MoveNeighbours(*shot, r - 1, 0.12f);
    screen->MoveNeighbours(*shot, r + 1, 0.12f);
    screen->MoveNeighbours(*shot, r + 2, 0.06f);
    Vec3 dir = playerBubbles ? playerBubbles->LastShotDir : Vec3(0, 1, 0);
    Sequence shake = screen->ShakeBubble(*shot, dir, GameplayConstants::BubbleHitStrength);
    // The 0.35 s above stands only when there is no play field or no active shake to take the time
    // from.
    if (shake.IsActive()) shakeLength = shake.Duration();
  }
  ScheduleScrollAfter(shakeLength);
}

// The shake sequence lives on the shot's body, which may go back to its pool (and be dealt
// again) before the shake ends; the scroll request is timed on this object instead.
void GameLogic::ScheduleScrollAfter(float seconds) {
  const Level* forLevel = level_.get();
  scrollRequest_ = Tweens::Of(world())
      .NewSequence(gameObject())
      .AppendInterval(seconds)
      .AppendCallback([this, forLevel] {
        if (IsStillLevel(forLevel) && gameScroll) gameScroll->PerformScroll();
      });
}

// A landing with no free slot in the grid: the shot drops away unscored, and the game goes on
// to the next shot (the scroll request releases the input).
void GameLogic::NotSeated(Bubble* shot) {
  Log::Warning("a shot found no free slot to settle in; it drops away");
  // Stopped before CheckGoals below, which decides nothing while the last shot is still in flight.
  shot->ForceStop();
  shot->IsBeingDestroyed = true;
  if (auto* falling = shot->gameObject().GetComponent<Falling>()) {
    falling->Fall();
  } else {
    ReturnToPool(*shot);
  }
  didBubbleCollideWithTop_ = false;
  CheckGoals();
  if (gameScroll) gameScroll->PerformScroll();
}

// Runs when the slide is over, with the shot already in its slot. Boosters touching the shot come
// first: if one fires, the shot is used up with it, and clouds and colour matching are skipped.
void GameLogic::RunPostShootingLogic(Bubble* shot) {
  PlayFx::PlaySound("Bubble");
  bool fired = ResolveTouchedBoosterBubbles(shot);
  if (!fired) {
    ResolveTouchedClouds(shot);
    if (ColorBubble* colour = shot->AsColor()) {
      ColorBubbleList group = LevelUtils::GetMatches(*level_, *colour);
      if (static_cast<int>(group.size()) >= GameplayConstants::NumBubblesNeededForMatch) {
        IsCombo = true;
        DestroyTiles(BubbleList(group.begin(), group.end()), false, true);
      } else {
        // A landing without a match starts no wave, so nothing later would check the goals.
        // Without this call a last shot that misses would not end the game.
        CheckGoals();
      }
    }
  }

  if (shot->kind() == BubbleKind::Special) {
    // The shot is still in the grid here, which the search around it depends on. Voids next to
    // this blast are not changed into colour bubbles.
    DestroyTiles(LevelUtils::GetNeighboursInRadius(*level_, *shot, 2), false, false);
    ObjectPool* energyFx = fxPool ? fxPool->EnergyBubblePool.get() : nullptr;
    Bubble* at = didBubbleCollideWithTop_ ? shot : lastTouchedBubble_.get();
    PlaceFx(energyFx, (at ? at : shot)->Position());
    if (playerBubbles) playerBubbles->OnSpecialBubbleShot();
  } else if (shot->kind() == BubbleKind::PurchasableBooster) {
    auto* booster = static_cast<PurchasableBoosterBubble*>(shot);
    if (booster->Type == PurchasableBoosterBubbleType::ColorBomb) UpdateVisibility::RefreshGrid(world(), *level_);
    // A booster that hit the top touched nothing, so another bubble of the top row stands in. The
    // result can be null, and the code below has to allow for that.
    Bubble* touched = didBubbleCollideWithTop_ ? LastOtherBubbleOfTopRow(*shot) : lastTouchedBubble_.get();
    // A shot already used up by a neighbouring booster is not given back.
    if (!touched && !shot->IsBeingDestroyed &&
        (booster->Type == PurchasableBoosterBubbleType::RainbowBubble ||
                     booster->Type == PurchasableBoosterBubbleType::ColorBomb)) {
      // Alone in the top row, a rainbow or colour bomb has nothing to take its colour from: the
      // player gets it back rather than losing it on nothing.
      ReturnBooster(*booster);
      // This return skips the reset at the end of the method, so the flag is cleared here.
      didBubbleCollideWithTop_ = false;
      return;
    }
    // The area is worked out while the booster still sits in its slot, and DestroyBubble takes it
    // away only afterwards. If the area includes the booster itself, its wave entry finds it gone
    // and skips it.
    DestroyTiles(booster->Resolve(*level_, shot, touched), false, false);
    DestroyBubble(shot, true);
    ObjectPool* fx = nullptr;
    if (fxPool) {
      fx = booster->Type == PurchasableBoosterBubbleType::HorizontalBomb
               ? fxPool->GetBoosterBubbleParticlePool(BoosterBubbleType::HorizontalBomb)
               : fxPool->EnergyBubblePool.get();
    }
    Bubble* at = didBubbleCollideWithTop_ || !touched ? shot : touched;
    PlaceFx(fx, at->Position());
    if (playerBubbles) playerBubbles->OnSpecialBubbleShot();
  }
  didBubbleCollideWithTop_ = false;
}

// A booster stopped by the top boundary is already seated in the top row: it acts on the last
// other bubble there (scanning left to right), the nearest one when it sits right of them all.
Bubble* GameLogic::LastOtherBubbleOfTopRow(const Bubble& shot) const {
  Bubble* last = nullptr;
  if (!level_ || level_->Rows <= 0) return nullptr;
  for (int c = 0; c < level_->WidthOfRow(0); ++c) {
    if (Bubble* b = level_->GetTile(0, c); b && b != &shot) last = b;
  }
  return last;
}

void GameLogic::ReturnBooster(PurchasableBoosterBubble& booster) {
  // Read before the booster goes back to its pool, since the signal at the end still needs it.
  const PurchasableBoosterBubbleType type = booster.Type;
  booster.IsBeingDestroyed = true;
  if (HoldsSlot(booster)) {
    level_->Tiles[static_cast<size_t>(booster.Row)][static_cast<size_t>(booster.Column)] = nullptr;
  }
  ReturnToPool(booster);
  if (playerBubbles) playerBubbles->OnSpecialBubbleReturned();
  if (playField) playField->BoosterReturned.Emit(type);
}

// ------------------------------------------------------------------------------- destruction

void GameLogic::DestroyTiles(BubbleList bubbles, bool fall, bool transformVoids) {
  // With fall set, the bubbles leave the grid at once and the wave stays empty; otherwise they pop
  // one by one after this call has returned. An empty wave has no last entry and so never reaches
  // EndOfWave, which is why the fall case checks the goals and asks for the scroll itself.
  if (!level_) return;
  if (fall && IsCombo) IsFall = true;
  // One timer runs at a time and keeps the count of the call that started it. A match of 6 that
  // drops anything within the second is praised; a match of 3 that then drops 7 is not.
  if (praiseTimer_ == 0) {
    praiseTimer_ = StartRoutine(WaitAndApplyEffect(static_cast<int>(bubbles.size())));
  }
  if (playerBubbles) playerBubbles->FillEnergyOrb();
  // Copied before the list is moved away. Stones, voids and boosters check it to leave alone what
  // this wave already takes; a nested call replaces it with its own list.
  currentExplodingBubbles_ = bubbles;

  BubbleList wave;
  if (fall) {
    for (Bubble* b : bubbles) DestroyBubbleFalling(b);
  } else {
    wave = std::move(bubbles);
  }
  Bubble* centre = playerBubbles ? playerBubbles->LastShotBubble.get() : nullptr;
  RingExplodeBubbles(SimulatedRingExplodeBubbles(*level_, centre, std::move(wave)), transformVoids);
  if (fall) {
    CheckGoals();
    if (gameScroll) gameScroll->PerformScroll();
  }
  UpdateAvailableColors();
}

BubbleList GameLogic::SimulatedRingExplodeBubbles(const Level& level, Bubble* centre, BubbleList bubbles) {
  BubbleList ordered;
  if (bubbles.empty()) return ordered;
  if (!centre) {
    Log::Error("This should never happen. Aborting loop.");
    return ordered;
  }
  std::unordered_set<const Bubble*> remaining(bubbles.begin(), bubbles.end());
  ordered.reserve(remaining.size());
  // Every slot of the grid is within (rows + columns) rings of any other: a group reaches no
  // further, however tall the level.
  const int farthest = std::max(0, level.Rows) + std::max(0, level.Columns);
  for (int radius = 0; radius <= farthest && !remaining.empty(); ++radius) {
    for (Bubble* b : LevelUtils::GetRing(level, *centre, radius)) {
      if (remaining.erase(b) > 0) ordered.push_back(b);
    }
  }
  if (!remaining.empty()) {
    // Bubbles of the set that no ring holds (not in the grid where the set says): they still
    // pop, after the last ring, and the log names them.
    Log::Error("This should never happen: " + std::to_string(remaining.size()) +
               " bubbles of a wave are in no ring around the shot");
    for (Bubble* b : bubbles) {
      if (remaining.erase(b) == 0) continue;
      Log::Error(b ? b->gameObject().name() + " (" + std::to_string(b->Row) + ", " + std::to_string(b->Column) + ")"
                   : std::string("null"));
      if (b) ordered.push_back(b);
    }
  }
  return ordered;
}

void GameLogic::RingExplodeBubbles(const BubbleList& ordered, bool transformVoids) {
  const size_t count = ordered.size();
  if (count == 0) return;
  // The wave ends (the floating groups drop) once its last bubble is done.
  auto left = std::make_shared<size_t>(count);
  for (size_t i = 0; i < count; ++i) {
    Bubble* b = ordered[i];
    WaveEntry entry{Ref<Bubble>(b), b->Row, b->Column, HoldsSlot(*b)};
    ++pendingWaveEntries_;
    StartRoutine(ExplodeInWave(std::move(entry), static_cast<double>(i) * WaveStep, left, transformVoids, level_.get()));
  }
}

Routine GameLogic::ExplodeInWave(WaveEntry entry, double delay, std::shared_ptr<size_t> left, bool transformVoids,
                                 const Level* forLevel) {
  if (delay > 0) co_await Wait(delay);
  if (!IsStillLevel(forLevel)) {
    --pendingWaveEntries_;
    co_return;
  }
  Bubble* b = entry.bubble.get();
  // A bubble is only popped by this wave while it is still where the wave found it: one that
  // an earlier wave popped or dropped may already be back in play from its pool (as the next
  // shot, or as a new bubble in a void's slot).
  bool present = b && b->gameObject().activeInHierarchy() &&
                 (entry.heldSlot ? level_->GetTile(entry.row, entry.column) == b : !b->IsBeingDestroyed);
  if (present && b->CanBeDestroyed()) {
    if (!IsIceCovered(*b) && b->AsColor()) {
      b->Explode();
      if (b->transform().childCount() > 0) {
        PlayFx::Trigger(&b->transform().GetChild(0).gameObject(), "Explode");
      }
    }
    co_await Wait(ExplodeToDestroy);
    if (!IsStillLevel(forLevel)) {
      --pendingWaveEntries_;
      co_return;
    }
    if (Bubble* again = entry.bubble.get()) DestroyBubble(again, transformVoids);
  }
  --pendingWaveEntries_;
  if (--*left == 0) EndOfWave();
}

void GameLogic::EndOfWave() {
  // Also the wave's way to the goal check: the routine started here ends in CheckGoals whether or
  // not anything hangs free, unless the level has changed.
  RemoveFloatingBubbles();
  if (gameScroll) gameScroll->PerformScroll();
  if (shouldChainVoids_) {
    shouldChainVoids_ = false;
    IsChainingVoids = true;
    if (playField) playField->LockInput();
    // Raised before the routine starts, so that the chain counts as unfinished work from this
    // moment.
    ++voidCounter_;
    StartRoutine(ChainVoids(level_.get()));
  }
  UpdateAvailableColors();
}

void GameLogic::DestroyBubble(Bubble* bubble, bool transformVoids) {
  if (!bubble || bubble->IsBeingDestroyed) return;
  // Set before any side effect. Stones and boosters lead back into this method, and the flag stops
  // the same bubble from being destroyed twice.
  bubble->IsBeingDestroyed = true;
  const bool inGrid = HoldsSlot(*bubble);

  // The leaf above a top-row bubble goes with it, unless ice keeps the bubble in place.
  if (inGrid && bubble->Row == 0 && leaves_ && !leaves_->empty() && !IsIceCovered(*bubble)) {
    int col = bubble->Column;
    if (col >= 0 && static_cast<size_t>(col) < leaves_->size() && (*leaves_)[static_cast<size_t>(col)]) {
      DestroyLeaf(col);
      EventManager::RaiseEvent(LeavesCollectedEvent{1});
    }
  }

  if (ColorBubble* colour = bubble->AsColor()) {
    if (colour->CoverType == CoverType::Ice) {
      RemoveCover(bubble);
      // Taken back so that the next hit can destroy the bubble, now without its ice. The return
      // also skips the score and the collected event.
      bubble->IsBeingDestroyed = false;
      return;  // only the ice breaks; the bubble stays, unscored
    }
    if (inGrid) {
      DestroyStones(bubble);
      if (colour->CoverType == CoverType::Cloud) RemoveCover(bubble);
      if (transformVoids) {
        for (Bubble* made : TransformVoidBubbles(bubble)) {
          bool known = false;
          for (const Ref<Bubble>& r : newBubbles_) known = known || r.get() == made;
          // Listed once each, for ChainVoids to go through after the wave.
          if (!known) newBubbles_.emplace_back(made);
          if (ColorBubble* mc = made->AsColor();
              mc && static_cast<int>(LevelUtils::GetMatches(*level_, *mc).size()) >=
                        GameplayConstants::NumBubblesNeededForMatch) {
            // Only a first look: the popped bubble has not left its slot yet and may be counted in
            // the group. ChainVoids counts again before it pops anything.
            shouldChainVoids_ = true;
          }
        }
      }
    }
    EventManager::RaiseEvent(BubblesCollectedEvent{colour->Type, 1});
    PlayFx::PlaySound("Explode");
  }

  if (bubble->CanBeDestroyed() && fxPool) bubble->ShowExplosionFx(*fxPool);

  // A booster caught in a blast fires in turn, with a wave of its own. It resolves before its slot
  // is cleared, and leaves out what the current wave already pops.
  if (inGrid && bubble->kind() == BubbleKind::Booster) {
    auto* booster = static_cast<BoosterBubble*>(bubble);
    if (booster->Type == BoosterBubbleType::ColorBomb) UpdateVisibility::RefreshGrid(world(), *level_);
    BubbleList area;
    for (Bubble* b : booster->Resolve(*level_, lastShotBubble_.get())) {
      if (!Contains(currentExplodingBubbles_, b)) area.push_back(b);
    }
    DestroyTiles(std::move(area), false, true);
    switch (booster->Type) {
      case BoosterBubbleType::Bomb: PlayFx::PlaySound("Bomb"); break;
      case BoosterBubbleType::HorizontalBomb: PlayFx::PlaySound("BombHorizontal"); break;
      case BoosterBubbleType::ColorBomb: PlayFx::PlaySound("ColorBomb"); break;
    }
  }

  // Asked again instead of using inGrid, as the steps above can change the grid. Clearing the slot
  // unchecked could wipe out another bubble.
  if (HoldsSlot(*bubble)) {
    level_->Tiles[static_cast<size_t>(bubble->Row)][static_cast<size_t>(bubble->Column)] = nullptr;
  }
  ReturnToPool(*bubble);
  OnBubbleExploded(bubble);
}

// Takes the bubble out of the grid at once and lets it drop. A falling bubble breaks no stones,
// changes no voids and fires no booster; it is scored and counted only. A sticky bubble pops where
// it is instead.
void GameLogic::DestroyBubbleFalling(Bubble* bubble) {
  if (!bubble || bubble->IsBeingDestroyed || !HoldsSlot(*bubble)) return;
  if (IsBlocker(*bubble, BlockerBubbleType::StickyBubble)) {
    DestroyBubble(bubble, true);
    PlayFx::PlaySound("Sticky");
    return;
  }
  bubble->IsBeingDestroyed = true;
  level_->Tiles[static_cast<size_t>(bubble->Row)][static_cast<size_t>(bubble->Column)] = nullptr;
  if (auto* falling = bubble->gameObject().GetComponent<Falling>()) {
    falling->Fall();
  } else {
    ReturnToPool(*bubble);
  }
  OnBubbleExploded(bubble);
  if (ColorBubble* colour = bubble->AsColor()) {
    EventManager::RaiseEvent(BubblesCollectedEvent{colour->Type, 1});
  }
}

void GameLogic::OnBubbleExploded(Bubble* bubble) {
  if (bubble->kind() == BubbleKind::Collectable) {
    EventManager::RaiseEvent(
        CollectablesCollectedEvent{static_cast<CollectableBubble*>(bubble)->Type, 1});
  }
  // Every bubble gives the same points, whatever its kind or the size of the group. Without a
  // configuration that is 0, and the score text still appears.
  const int points = gameConfig ? gameConfig->DefaultBubbleScore : 0;
  GameState.Score += points;
  if (UpdateScore) UpdateScore(GameState.Score);
  if (ObjectPool* pool = scoreTextPool.get()) {
    if (GameObject* text = pool->GetObject()) {
      text->transform().SetPosition(bubble->Position());
      if (auto* st = text->GetComponent<ScoreText>()) st->Initialize(points);
    }
  }
}

void GameLogic::RemoveFloatingBubbles() {
  ++pendingFloatingRemovals_;
  StartRoutine(RemoveFloatingBubblesRoutine(level_.get()));
}

Routine GameLogic::RemoveFloatingBubblesRoutine(const Level* forLevel) {
  BubbleList drop;
  for (BubbleList& island : LevelUtils::FindFloatingIslands(*level_)) {
    bool sticky = false;
    for (Bubble* b : island) sticky = sticky || IsBlocker(*b, BlockerBubbleType::StickyBubble);
    // With two or more bubbles the sticky one keeps the whole group hanging. Alone it holds
    // nothing, goes on the list and is popped by DestroyBubbleFalling.
    if (island.size() >= 2 && sticky) continue;  // a sticky bubble holds its group up
    drop.insert(drop.end(), island.begin(), island.end());
  }
  for (Bubble* b : drop) {
    if (b->kind() == BubbleKind::Blocker) {
      if (!IsBlocker(*b, BlockerBubbleType::IronBubble) && fxPool) b->ShowExplosionFx(*fxPool);
    } else if (b->AsColor()) {
      PlayFx::TriggerInChildren(&b->gameObject(), "Falling");
    }
  }
  if (drop.empty()) {
    // The frame's wait lets EndOfWave finish: it registers a void chain only after starting this
    // routine, and an immediate check could decide the game before that chain.
    co_await NextFrame();
    --pendingFloatingRemovals_;
    if (IsStillLevel(forLevel)) CheckGoals();
    co_return;
  }
  // Held as references across the wait, because the raw pointers in drop may be out of date by the
  // end of it.
  std::vector<Ref<Bubble>> refs(drop.begin(), drop.end());
  co_await Wait(GameplayConstants::FloatingIslandsRemovalDelay);
  // Lowered before DestroyTiles, whose goal check would otherwise return on this very removal.
  // That call is made even if nothing is left to drop, so the check still happens.
  --pendingFloatingRemovals_;
  if (!IsStillLevel(forLevel)) co_return;
  // Only what is still hanging where it was: a wave may have taken some of it meanwhile.
  BubbleList still;
  for (const Ref<Bubble>& r : refs) {
    if (Bubble* b = r.get(); b && !b->IsBeingDestroyed && HoldsSlot(*b)) still.push_back(b);
  }
  DestroyTiles(std::move(still), true, true);
}

void GameLogic::CheckGoals() {
  if (GameWon || GameLost || !levelInfo_) return;
  // Not while a shot flies or anything it started is still to happen: what is still to come may
  // meet the goals (or be the last shot's own landing). The last of those checks again.
  if (IsShotInFlight() || IsResolving()) return;
  bool complete = true;
  for (const auto& goal : levelInfo_->Goals) {
    if (!goal->IsComplete(GameState)) {
      complete = false;
      break;
    }
  }
  PlayerBubbles* pb = playerBubbles.get();
  if (!complete) {
    if (pb && pb->NumBubblesLeft <= 1 && !pb->HasBubblesLeftToShoot()) {
      GameLost = true;
      EndGame();
      if (playField) playField->OutOfShots.Emit();
    }
    return;
  }

  GameWon = true;
  EndGame();
  // The win is recorded now, before anything is shown: leaving during the leftover shots or the
  // popup's delay keeps it.
  const int score = GameState.Score;
  const int stars = levelInfo_->StarsForWin(score);
  const bool records = !playField || playField->RecordsProgress;
  if (DataManager* data = DataManager::Instance; data && records) data->RecordLevelWon(levelInfo_->Number, score, stars);
  const bool endSequence = pb && pb->NumBubblesLeft >= 2;
  if (endSequence) {
    if (auto* results = TestResultDataManager::Instance) results->UsedBubbles(100 - pb->NumBubblesLeft);
    pb->PlayEndOfGameSequence();
  }
  if (playField) playField->Won.Emit(LevelWon{levelInfo_->Number, score, stars, endSequence});
}

void GameLogic::OnEndOfGameSequenceFinished() {
  if (!GameWon || !levelInfo_) return;
  const int score = GameState.Score;
  if (DataManager* data = DataManager::Instance; data && (!playField || playField->RecordsProgress)) {
    data->RecordLevelScore(levelInfo_->Number, score, levelInfo_->StarsForWin(score));
  }
  if (playField) playField->EndSequenceFinished.Emit();
}

// DestroyTiles calls this before its wave has popped, so EndOfWave calls it again for the grid
// that remains.
void GameLogic::UpdateAvailableColors() {
  if (bubbleFactory && level_) bubbleFactory->PostLevelInitialize(*level_);
  if (playerBubbles) {
    playerBubbles->ChangePrimaryBubble();
    playerBubbles->ChangeSecondaryBubble();
  }
}

Routine GameLogic::WaitAndApplyEffect(int count) {
  co_await Wait(PraiseDelay);
  if (IsFall && IsCombo && count >= PraiseMinimum && bubbleDestroyAnimation) {
    bubbleDestroyAnimation->ApplyFallingEffect();
  }
  // Cleared whether or not the banner was shown, so a fall counts only for the timer it happened
  // under. The zero below lets the next DestroyTiles start a new one.
  IsFall = false;
  praiseTimer_ = 0;
}

// ------------------------------------------------------------------------------- specials

bool GameLogic::ResolveTouchedBoosterBubbles(Bubble* shot) {
  // Every booster touching the shot fires, each with its own wave. The shot is destroyed once,
  // after the loop, because each Resolve still needs it.
  bool fired = false;
  for (Bubble* n : LevelUtils::GetNeighbours(*level_, *shot)) {
    if (n->kind() != BubbleKind::Booster) continue;
    auto* booster = static_cast<BoosterBubble*>(n);
    if (booster->Type == BoosterBubbleType::ColorBomb) UpdateVisibility::RefreshGrid(world(), *level_);
    DestroyTiles(booster->Resolve(*level_, shot), false, false);
    fired = true;
  }
  if (fired) DestroyBubble(shot, true);
  return fired;
}

// Landing beside a cloud is enough to clear it, without a match. Ice is not touched here.
void GameLogic::ResolveTouchedClouds(Bubble* shot) {
  for (Bubble* n : LevelUtils::GetNeighbours(*level_, *shot)) {
    if (ColorBubble* c = n->AsColor(); c && c->CoverType == CoverType::Cloud) RemoveCover(n);
  }
}

void GameLogic::DestroyStones(Bubble* bubble) {
  // The neighbours are gathered first, as destroying a stone changes the grid being read.
  BubbleList near;
  for (Bubble* n : LevelUtils::GetNeighbours(*level_, *bubble)) {
    if (!Contains(currentExplodingBubbles_, n) && !Contains(near, n)) near.push_back(n);
  }
  for (Bubble* n : near) {
    if (!IsBlocker(*n, BlockerBubbleType::Stone)) continue;
    DestroyBubble(n, true);
    PlayFx::PlaySound("Stone");
  }
}

// Puts a new bubble of the popped colour into the slot of each neighbouring void: a red one popped
// beside two voids leaves two red ones. The voids are replaced without going through
// DestroyBubble, so they give no score.
BubbleList GameLogic::TransformVoidBubbles(Bubble* bubble) {
  BubbleList made;
  ColorBubble* colour = bubble->AsColor();
  if (!colour || !bubbleFactory) return made;
  BubbleList voids;
  for (Bubble* n : LevelUtils::GetNeighbours(*level_, *bubble)) {
    if (IsBlocker(*n, BlockerBubbleType::VoidBubble) && !Contains(currentExplodingBubbles_, n) &&
        !Contains(voids, n)) {
      voids.push_back(n);
    }
  }
  for (Bubble* v : voids) {
    GameObject* obj = bubbleFactory->CreateColorBubble(colour->Type);
    Bubble* b = obj ? obj->GetComponent<Bubble>() : nullptr;
    if (!b) continue;
    PlayerBubbles::SettleFromPool(*obj);
    MakeKinematic(*b);
    b->Row = v->Row;
    b->Column = v->Column;
    b->GameLogic = this;
    obj->transform().SetPosition(v->Position());
    // The new bubble takes over the slot here, so the void no longer holds it when it goes back to
    // its pool below.
    level_->Tiles[static_cast<size_t>(v->Row)][static_cast<size_t>(v->Column)] = b;
    made.push_back(b);
  }
  for (Bubble* v : voids) {
    ReturnToPool(*v);
    if (fxPool) v->ShowExplosionFx(*fxPool);
    PlayFx::PlaySound("Void");
  }
  return made;
}

void GameLogic::RemoveCover(Bubble* bubble) {
  ColorBubble* colour = bubble ? bubble->AsColor() : nullptr;
  if (!colour || colour->CoverType == CoverType::None) return;
  CoverType kind = colour->CoverType;
  Vec3 position = bubble->Position();
  // The cover is gone for the rules at once, while its object lingers for the animation. Later
  // checks in the same wave therefore see a bare bubble.
  colour->CoverType = CoverType::None;
  PlayFx::PlaySound(kind == CoverType::Cloud ? "Cloud" : "Ice");
  // The cover is child 1, after the child that plays the bubble's own explosion. With fewer
  // children there is nothing to animate or give back.
  if (bubble->transform().childCount() < 2) return;
  GameObject& cover = bubble->transform().GetChild(1).gameObject();
  PlayFx::Trigger(&cover, "Explode");
  StartRoutine(RemoveCoverLater(ObjRef(cover), ObjRef(bubble->gameObject()), kind, position));
}

Routine GameLogic::RemoveCoverLater(ObjRef cover, ObjRef bubble, CoverType kind, Vec3 position) {
  co_await Wait(0.1);
  // Placed where the bubble was when the cover broke, since by now the bubble may have moved or
  // left.
  if (fxPool) PlaceFx(fxPool->GetCoverParticlePool(kind), position);
  GameObject* c = cover.get();
  // The cover may already be back in its pool with its bubble, and even on another bubble.
  if (c && c->activeSelf() && c->transform().parent() &&
      &c->transform().parent()->gameObject() == bubble.get()) {
    ObjectPool::ReturnToPool(*c);
  }
}

void GameLogic::DestroyLeaf(int column) {
  if (!leaves_ || column < 0 || static_cast<size_t>(column) >= leaves_->size()) return;
  ObjRef& slot = (*leaves_)[static_cast<size_t>(column)];
  GameObject* leafObject = slot.get();
  if (!leafObject) return;
  PlayFx::Trigger(leafObject, "Release");
  if (auto* leaf = leafObject->GetComponent<Leaf>()) leaf->Destroy();
  // Emptied so that the leaf is collected once: DestroyBubble raises its event only for a slot
  // that still has a leaf.
  slot = ObjRef();
  PlayFx::PlaySound("Leaf");
}

Routine GameLogic::ChainVoids(const Level* forLevel) {
  co_await Wait(GameplayConstants::VoidChainSpeed);
  if (IsStillLevel(forLevel)) {
    BubbleList handled;
    std::vector<Ref<Bubble>> chain;
    // Taken out of the member first, so that bubbles made by this chain's own waves collect for
    // the next chain.
    chain.swap(newBubbles_);
    for (const Ref<Bubble>& r : chain) {
      ColorBubble* c = r.get() ? r->AsColor() : nullptr;
      // A new bubble may have been popped again during the wait; only one still in the grid can
      // start a group.
      if (!c || !HoldsSlot(*c)) continue;
      BubbleList part;
      for (ColorBubble* m : LevelUtils::GetMatches(*level_, *c)) {
        // Two new bubbles in one group of four find the same four. The first takes them all, the
        // second is left with an empty part, and the group pops once.
        if (!Contains(handled, m)) part.push_back(m);
        handled.push_back(m);
      }
      if (static_cast<int>(part.size()) >= GameplayConstants::NumBubblesNeededForMatch) {
        DestroyTiles(std::move(part), false, true);
      }
    }
  }
  co_await Wait(GameplayConstants::VoidChainFinishDelay);
  // Lowered even when the level has changed. Chains can overlap when a wave makes more bubbles,
  // and only the last one to finish releases the input.
  if (--voidCounter_ == 0) {
    IsChainingVoids = false;
    // Released here unless something is left (a scroll asked for by the chain's waves releases
    // the input when it has moved).
    if (playField) playField->UnlockInput();
    // A chain may have been the last thing a final shot was waiting for.
    if (IsStillLevel(forLevel)) CheckGoals();
  }
}

// ------------------------------------------------------------------------------- level flow

void GameLogic::StartGame() { GameStarted = true; }

void GameLogic::EndGame() {
  GameStarted = false;
  if (playerBubbles) playerBubbles->OnGameEnded();
}

// Clears the score and the flags but not the counters of pending work: routines of the old level
// lower those themselves as they run out.
void GameLogic::Reset() {
  GameState.Reset();
  GameStarted = false;
  GameWon = false;
  GameLost = false;
}

void GameLogic::ContinueGame(int noOfBubble) {
  GameStarted = true;
  // While either flag is set CheckGoals returns at once, so both are cleared to let the continued
  // game be decided again. The score is kept.
  GameWon = false;
  GameLost = false;
  if (playField) playField->UnlockInput();
  if (playerBubbles) playerBubbles->OnGameContinued(noOfBubble);
}

}  // namespace bg
