/*
 * Turns a level's definition into bubbles on screen and decides when the player may shoot at them.
 * InitializeLevel drives a build: the definition becomes an empty grid, slot positions follow from
 * the measured tile size, the factory's bubbles fill the slots, and the shared grid, positions and
 * leaves go on to the play logic and scrolling. A build replaces the grid and the positions with
 * new objects, so they have to be handed over again each time. The input lock is released only
 * after asking the logic and the scroll whether a shot is still under way.
 */
#include "play/play_field.h"

#include <cmath>
#include <vector>

#include "level/bubble.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/gameplay_constants.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/core/wiring.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tweens.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"

namespace bg {

namespace {
// Seconds out and seconds back: a whole shake lasts 0.35 s.
constexpr float ShakeOut = 0.15f;
constexpr float ShakeBack = 0.2f;
}  // namespace

void PlayField::Start() {
  Wired(BubbleFactory, "PlayField.BubbleFactory");
  Wired(BubblePool, "PlayField.BubblePool");
  Wired(GameLogic, "PlayField.GameLogic");
}

// --- pools

void PlayField::MeasureTileSize() {
  // Borrows one Black bubble and reads the bounds of its first child, which carries the sprite.
  // Slot spacing, the camera's size and the top line all follow from these sizes, so this runs
  // before CreateLevel; without it they stay at 1 x 1.
  bg::BubblePool* pools = BubblePool.get();
  ObjectPool* black = pools ? pools->GetColorBubblePool(ColorBubbleType::Black) : nullptr;
  GameObject* sample = black ? black->GetObject() : nullptr;
  SpriteRenderer* sr = nullptr;
  if (sample && sample->transform().childCount() > 0) {
    sr = sample->transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
  }
  if (sr) {
    Rect b = sr->bounds();
    tileWidth_ = b.width;
    tileHeight_ = b.height;
  } else {
    Log::Warning("play field: no Black bubble sprite to measure; using a bubble of 1 x 1");
    tileWidth_ = tileHeight_ = 1;
  }
  if (sample) black->ReturnObject(*sample);  // stays queued for the first level
}

void PlayField::InitializeObjectPools() {
  std::vector<ObjectPool*> pools;
  if (bg::FxPool* fx = FxPool.get()) fx->gameObject().GetComponentsInChildren(pools);
  for (ObjectPool* p : pools) p->Initialize();
  if (ObjectPool* scores = ScoreTextPool.get()) scores->Initialize();
}

void PlayField::ResetObjectPools() {
  std::vector<ObjectPool*> pools;
  if (bg::BubblePool* bp = BubblePool.get()) bp->gameObject().GetComponentsInChildren(pools);
  if (bg::FxPool* fx = FxPool.get()) fx->gameObject().GetComponentsInChildren(pools);
  // Held as refs and tested one by one, so a pool that goes away while an earlier one resets is
  // skipped.
  std::vector<Ref<ObjectPool>> refs(pools.begin(), pools.end());
  for (auto& p : refs) {
    if (p) p->Reset();
  }
  if (ObjectPool* scores = ScoreTextPool.get()) scores->Reset();
}

// --- building

bool PlayField::LoadLevel(int levelNum) {
  std::unique_ptr<LevelInfo> info = LevelSource ? LevelSource(levelNum) : FileUtils::LoadLevel(levelNum);
  if (!info) {
    Log::Error("play field: level " + std::to_string(levelNum) + " is missing; no level to play");
    // Both are dropped together, because an empty level_ is how InitializeLevel knows there is
    // nothing to clear before the next build.
    levelInfo_.reset();
    level_.reset();
    return false;
  }
  levelInfo_ = std::move(info);
  level_ = std::make_shared<Level>(levelInfo_->Rows, levelInfo_->Columns);
  return true;
}

void PlayField::CreateLevel() {
  if (!level_ || !levelInfo_) return;
  Level& level = *level_;
  const int rows = level.Rows;
  const int columns = level.Columns;
  constexpr float kW = GameplayConstants::TileWidthMultiplier;
  constexpr float kH = GameplayConstants::TileHeightMultiplier;

  // 1-2. Slot positions relative to the top-left slot.
  tilePositions_ = std::make_shared<TilePositions>();
  TilePositions& positions = *tilePositions_;
  // Odd rows have one slot fewer and start half a tile further right, which gives the honeycomb:
  // with 11 columns, row 0 has 11 slots and row 1 has 10. y falls as the row number grows.
  for (int r = 0; r < rows; ++r) positions.emplace_back(static_cast<size_t>(columns - (r % 2)), Vec2{});
  for (int r = 0; r < rows; ++r) {
    float ox = (r % 2) ? tileWidth_ * 0.5f : 0.f;
    auto& row = positions[static_cast<size_t>(r)];
    for (size_t c = 0; c < row.size() && c < level.Tiles[static_cast<size_t>(r)].size(); ++c) {
      row[c] = {ox + static_cast<float>(c) * tileWidth_ * kW, -static_cast<float>(r) * tileHeight_ * kH};
    }
  }

  // 3. Grid size.
  totalWidth_ = tileWidth_ * static_cast<float>(columns) * kW;
  totalHeight_ = tileHeight_ * static_cast<float>(rows) * kH;

  // 4-5. The grid's width plus 2 % spans the screen; y0 is the middle of the screen after that.
  float y0 = 0;
  if (Camera* camera = Camera::main(world())) {
    float aspect = static_cast<float>(camera->pixelHeight()) / static_cast<float>(camera->pixelWidth());
    // orthographicSize is half the visible height, so the wanted width is turned into a height by
    // the aspect and halved. A grid 10 wide on a 1080 x 1920 screen gives 10 * 1.02 * 1.778 * 0.5
    // = 9.07, which shows a width of 10.2.
    camera->orthographicSize = totalWidth_ * 1.02f * aspect * 0.5f;
    y0 = camera->ScreenToWorldPoint(Vec3(0, static_cast<float>(camera->pixelHeight()) * 0.5f, 0)).y;
  } else {
    Log::Warning("play field: no camera; the level is laid out around y = 0");
  }

  // 6. Centred horizontally, the top row totalHeight above the middle of the screen.
  for (auto& row : positions) {
    // Slot positions are centres, hence the extra half step. With 4 columns one unit apart, row 0
    // runs from x = -1.5 to 1.5. With 8 rows one unit apart, the top row is at y0 + 8 and the last
    // at y0 + 1, just above the middle.
    for (Vec2& p : row) p = {p.x - totalWidth_ * 0.5f + tileWidth_ * kW * 0.5f, p.y + y0 + totalHeight_};
  }

  // 7. Bubbles from the pools.
  bg::BubbleFactory* factory = BubbleFactory.get();
  for (int r = 0; r < rows; ++r) {
    auto& slots = level.Tiles[static_cast<size_t>(r)];
    for (size_t c = 0; c < slots.size() && c < positions[static_cast<size_t>(r)].size(); ++c) {
      GameObject* obj = factory ? factory->CreateBubble(levelInfo_->GetTile(r, static_cast<int>(c))) : nullptr;
      // A tile that yields no bubble leaves its slot null, so readers of the grid test each slot.
      if (!obj) continue;
      obj->transform().SetPosition(Vec3(positions[static_cast<size_t>(r)][c]));
      Bubble* bubble = obj->GetComponent<Bubble>();
      if (!bubble) continue;
      slots[c] = bubble;
      bubble->Row = r;
      bubble->Column = static_cast<int>(c);
    }
  }

  // 8.
  DrawTopLine();
  // The line and the leaves both take their height from the bubbles of row 0, so they are drawn
  // after the grid is filled.
  DrawTopLeaves();
}

float PlayField::GetTopRowHeight() const {
  if (!level_ || level_->Tiles.empty()) return 0;
  // Asks a bubble where it is now instead of reading tilePositions_, so the answer follows the row
  // if it has been moved.
  for (Bubble* b : level_->Tiles[0]) {
    if (b) return b->transform().position().y;
  }
  return 0;
}

void PlayField::DrawTopLine() {
  if (!TopLineTemplate) return;
  GameObject* line = nullptr;
  {
    World::BuildScope scope(world());
    line = &TopLineTemplate(world(), nullptr);
  }
  Vec3 p = line->transform().position();
  // Only the height is set; x and z stay as the template has them. With a tile height of 1 and the
  // top row at y = 8 the line sits at 8.6, just clear of the bubbles' upper edge at 8.5.
  p.y = GetTopRowHeight() + tileHeight_ * 0.6f;
  line->transform().SetPosition(p);
  topLine_ = line;
}

void PlayField::DrawTopLeaves() {
  leaves_->clear();
  if (!levelInfo_ || !level_ || !levelInfo_->HasGoal<CollectLeavesGoal>()) return;
  const float y = GetTopRowHeight();
  bg::BubblePool* pools = BubblePool.get();
  ObjectPool* leafPool = pools ? pools->LeafPool.get() : nullptr;
  // The list gets one entry per column, an empty one where row 0 has no bubble, so an index into
  // it is also a column. Row 0 is an even row and therefore has a slot for each column.
  for (int c = 0; c < level_->Columns; ++c) {
    GameObject* leafObject = nullptr;
    if (level_->GetTile(0, c) && leafPool) {
      leafObject = leafPool->GetObject();
      if (auto* leaf = leafObject->GetComponent<Leaf>()) leaf->FxPool = FxPool;
      float x = (*tilePositions_)[0][static_cast<size_t>(c)].x;
      leafObject->transform().SetPosition(Vec3(x, y + tileHeight_, 0));
    }
    leaves_->emplace_back(leafObject);
  }
}

bool PlayField::BuildLevel(int levelNum) {
  if (!LoadLevel(levelNum)) return false;
  // CreateLevel asks the factory for each bubble, so the factory has to know the level first; the
  // second call needs the grid already filled.
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->PreLevelInitialize(*levelInfo_);
  CreateLevel();
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->PostLevelInitialize(*level_);
  return true;
}

void PlayField::SendGameInfo() {
  if (IGameLogic* logic = GameLogic.get()) {
    // Needed after each build: LoadLevel makes a new Level and CreateLevel a new TilePositions,
    // and pointers handed out earlier still lead to the old ones.
    logic->SetGameInfo(level_, levelInfo_, tileWidth_, tileHeight_, totalWidth_, totalHeight_, tilePositions_, leaves_);
  }
}

void PlayField::ClearLevel() {
  // Covers ride under bubbles of other pools: give them back first, so the bubble pools'
  // reset never meets them.
  std::vector<BubbleCover*> covers;
  for (GameObject* root : world().roots()) root->GetComponentsInChildren(covers);
  // The list is complete before the first cover goes back, so the walk through the world is over
  // by the time objects start to move.
  std::vector<ObjRef> coverObjects;
  for (BubbleCover* c : covers) coverObjects.emplace_back(&c->gameObject());
  for (ObjRef& o : coverObjects) {
    if (o) ObjectPool::ReturnToPool(*o);
  }
  ResetObjectPools();
  if (GameObject* line = topLine_.get()) world().Destroy(*line);
  topLine_.Reset();
  // Leaves and positions are emptied in place, so whoever shares them sees them empty too. level_
  // is left alone here; LoadLevel replaces or drops it.
  leaves_->clear();
  tilePositions_->clear();
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->Reset();
}

// --- a level on the field

bool PlayField::InitializeLevel(int levelNum) {
  // A level to play needs the whole play loop; building alone (BuildLevel) does not.
  if (!Wired(Shooter, "PlayField.Shooter") || !Wired(PlayerBubbles, "PlayField.PlayerBubbles") ||
      !Wired(GameScroll, "PlayField.GameScroll")) {
    return false;
  }
  // Once per field: later levels reuse the measured tile size and the warmed pools.
  if (!poolsReady_) {
    poolsReady_ = true;
    MeasureTileSize();
    InitializeObjectPools();
  }
  // After a failed load level_ is empty, and the clearing was already done by the call that
  // failed.
  if (level_) PrepareRebuild();
  if (!BuildLevel(levelNum)) return false;
  // The play loop judges random-colour goals by the colour the level's random order gives
  // them; the goals widget finds the same colour through the pools.
  if (bg::BubbleFactory* factory = BubbleFactory.get()) {
    for (auto& goal : levelInfo_->Goals) {
      if (auto* g = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) {
        g->ConcreteType = factory->RandomizedColor(ToIndex(g->Type));
      }
    }
  }
  AttemptStarting.Emit(levelNum);
  if (Shooter) Shooter->Initialize(tileHeight());
  // This only schedules the first deal for the end of the frame, so the play logic has its level
  // from SendGameInfo by the time a colour is picked.
  if (PlayerBubbles) PlayerBubbles->Initialize(*levelInfo_);
  SendGameInfo();
  if (GameScroll) GameScroll->SetGameInfo(level(), tileHeight(), tilePositions(), ObjRef(topLine()), leaves());
  return true;
}

void PlayField::PrepareRebuild() {
  ClearLevel();
  if (bg::GameLogic* logic = GameLogic.get()) logic->Reset();
  if (GameScroll) GameScroll->Reset();
  // Set directly, since UnlockInput may refuse, and a new level has to begin unlocked.
  IsInputLocked = false;
}

// --- input

void PlayField::UnlockInput() {
  if (IsShotUnderWay()) return;
  IsInputLocked = false;
}

bool PlayField::IsShotUnderWay() const {
  const bg::GameLogic* logic = GameLogic.get();
  if (logic && (logic->IsChainingVoids || logic->IsShotInFlight() || logic->IsResolving() ||
                logic->IsScrollRequestDue())) {
    return true;
  }
  return GameScroll && GameScroll->IsBusy();
}

bool PlayField::CanPlayerShoot() const {
  const bg::GameLogic* logic = GameLogic.get();
  return PlayerBubbles && PlayerBubbles->NumBubblesLeft >= 1 && !IsInputLocked && logic &&
         logic->GameStarted && !covered();
}

bool PlayField::ApplyBooster(PurchasableBoosterBubbleType type) {
  bool applied = false;
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim:
      if (Shooter) Shooter->ApplySuperAim();
      // Super aim counts as applied whenever there is a shooter. The other boosters depend on the
      // queue accepting a bubble, and a refusal raises no signal, so a replay does not record it.
      applied = static_cast<bool>(Shooter);
      break;
    case PurchasableBoosterBubbleType::RainbowBubble:
    case PurchasableBoosterBubbleType::HorizontalBomb:
    case PurchasableBoosterBubbleType::CircleBomb:
    case PurchasableBoosterBubbleType::ColorBomb:
      applied = PlayerBubbles && PlayerBubbles->CreatePurchasableBoosterBubble(type);
      break;
  }
  if (applied) BoosterApplied.Emit(type);
  return applied;
}

// --- shakes

void PlayField::MoveNeighbours(Bubble& shot, int row, float strength) {
  const Level* lvl = level().get();
  // A row outside the grid is ignored, so a caller at the top or bottom row need not check the one
  // beyond it.
  if (!lvl || row < 0 || row >= lvl->Rows) return;
  Vec3 from = shot.Position();
  for (int c = 0; c < lvl->WidthOfRow(row); ++c) {
    Bubble* b = lvl->GetTile(row, c);
    // The shot's Column has to be set by now: a shot in column 4 moves columns 3, 4 and 5 of the
    // given row, each straight away from the shot.
    if (!b || std::abs(b->Column - shot.Column) > 1) continue;
    Vec3 dir = (b->Position() - from);
    dir.z = 0;
    ShakeBubble(*b, dir.Normalized(), strength);
  }
}

Sequence PlayField::ShakeBubble(Bubble& bubble, Vec3 offsetDir, float strength) {
  Tweens& tweens = Tweens::Of(world());
  auto shake = [&](GameObject& part) {
    // The two moves are relative and cancel out, so the part ends where it began. Only child
    // objects are moved; the bubble's own transform, which the grid and GetTopRowHeight read,
    // stays put.
    Vec3 delta = offsetDir * strength;
    return tweens.NewSequence(part)
        .Append(tweens.MoveBy(part, delta, ShakeOut).SetEase(Ease::Linear))
        .Append(tweens.MoveBy(part, -delta, ShakeBack).SetEase(Ease::Linear));
  };
  Transform& t = bubble.transform();
  if (t.childCount() == 0) return {};
  Sequence body = shake(t.GetChild(0).gameObject());
  const ColorBubble* colour = bubble.AsColor();
  // The cover is a second child and would stay behind if the body moved alone. The same shake runs
  // on both, so either sequence tells the caller when the shaking ends.
  if (colour && colour->CoverType != CoverType::None && t.childCount() >= 2) {
    return shake(t.GetChild(1).gameObject());
  }
  return body;
}

}  // namespace bg
