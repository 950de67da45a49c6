#include "ui/game_screen.h"

#include <vector>

#include "level/bubble.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/gameplay_constants.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

// --- pools

void GameScreen::MeasureTileSize() {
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
    Log::Warning("game screen: no Black bubble sprite to measure; using a bubble of 1 x 1");
    tileWidth_ = tileHeight_ = 1;
  }
  if (sample) black->ReturnObject(*sample);  // stays queued for the first level
}

void GameScreen::InitializeObjectPools() {
  std::vector<ObjectPool*> pools;
  if (bg::FxPool* fx = FxPool.get()) fx->gameObject().GetComponentsInChildren(pools);
  for (ObjectPool* p : pools) p->Initialize();
  if (ObjectPool* scores = ScoreTextPool.get()) scores->Initialize();
}

void GameScreen::ResetObjectPools() {
  std::vector<ObjectPool*> pools;
  if (bg::BubblePool* bp = BubblePool.get()) bp->gameObject().GetComponentsInChildren(pools);
  if (bg::FxPool* fx = FxPool.get()) fx->gameObject().GetComponentsInChildren(pools);
  std::vector<Ref<ObjectPool>> refs(pools.begin(), pools.end());
  for (auto& p : refs) {
    if (p) p->Reset();
  }
  if (ObjectPool* scores = ScoreTextPool.get()) scores->Reset();
}

// --- building

bool GameScreen::LoadLevel(int levelNum) {
  std::unique_ptr<LevelInfo> info = FileUtils::LoadLevel(levelNum);
  if (!info) {
    Log::Error("game screen: level " + std::to_string(levelNum) + " is missing; no level to play");
    levelInfo_.reset();
    level_.reset();
    return false;
  }
  levelInfo_ = std::move(info);
  level_ = std::make_shared<Level>(levelInfo_->Rows, levelInfo_->Columns);
  return true;
}

void GameScreen::CreateLevel() {
  if (!level_ || !levelInfo_) return;
  Level& level = *level_;
  const int rows = level.Rows;
  const int columns = level.Columns;
  constexpr float kW = GameplayConstants::TileWidthMultiplier;
  constexpr float kH = GameplayConstants::TileHeightMultiplier;

  // 1-2. Slot positions relative to the top-left slot.
  tilePositions_ = std::make_shared<TilePositions>();
  TilePositions& positions = *tilePositions_;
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
    camera->orthographicSize = totalWidth_ * 1.02f * aspect * 0.5f;
    y0 = camera->ScreenToWorldPoint(Vec3(0, static_cast<float>(camera->pixelHeight()) * 0.5f, 0)).y;
  } else {
    Log::Warning("game screen: no camera; the level is laid out around y = 0");
  }

  // 6. Centred horizontally, the top row totalHeight above the middle of the screen.
  for (auto& row : positions) {
    for (Vec2& p : row) p = {p.x - totalWidth_ * 0.5f + tileWidth_ * kW * 0.5f, p.y + y0 + totalHeight_};
  }

  // 7. Bubbles from the pools.
  bg::BubbleFactory* factory = BubbleFactory.get();
  for (int r = 0; r < rows; ++r) {
    auto& slots = level.Tiles[static_cast<size_t>(r)];
    for (size_t c = 0; c < slots.size() && c < positions[static_cast<size_t>(r)].size(); ++c) {
      GameObject* obj = factory ? factory->CreateBubble(levelInfo_->GetTile(r, static_cast<int>(c))) : nullptr;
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
  DrawTopLeaves();
}

float GameScreen::GetTopRowHeight() const {
  if (!level_ || level_->Tiles.empty()) return 0;
  for (Bubble* b : level_->Tiles[0]) {
    if (b) return b->transform().position().y;
  }
  return 0;
}

void GameScreen::DrawTopLine() {
  if (!TopLineTemplate) return;
  GameObject* line = nullptr;
  {
    World::BuildScope scope(world());
    line = &TopLineTemplate(world(), nullptr);
  }
  Vec3 p = line->transform().position();
  p.y = GetTopRowHeight() + tileHeight_ * 0.6f;
  line->transform().SetPosition(p);
  topLine_ = line;
}

void GameScreen::DrawTopLeaves() {
  leaves_->clear();
  if (!levelInfo_ || !level_ || !levelInfo_->HasGoal<CollectLeavesGoal>()) return;
  const float y = GetTopRowHeight();
  bg::BubblePool* pools = BubblePool.get();
  ObjectPool* leafPool = pools ? pools->LeafPool.get() : nullptr;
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

bool GameScreen::BuildLevel(int levelNum) {
  if (!LoadLevel(levelNum)) return false;
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->PreLevelInitialize(*levelInfo_);
  CreateLevel();
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->PostLevelInitialize(*level_);
  return true;
}

void GameScreen::SendGameInfo() {
  if (IGameLogic* logic = GameLogic.get()) {
    logic->SetGameInfo(level_, levelInfo_, tileWidth_, tileHeight_, totalWidth_, totalHeight_, tilePositions_, leaves_);
  }
}

void GameScreen::ClearLevel() {
  // Covers ride under bubbles of other pools: give them back first, so the bubble pools'
  // reset never meets them.
  std::vector<BubbleCover*> covers;
  for (GameObject* root : world().roots()) root->GetComponentsInChildren(covers);
  std::vector<ObjRef> coverObjects;
  for (BubbleCover* c : covers) coverObjects.emplace_back(&c->gameObject());
  for (ObjRef& o : coverObjects) {
    if (o) ObjectPool::ReturnToPool(*o);
  }
  ResetObjectPools();
  if (GameObject* line = topLine_.get()) world().Destroy(*line);
  topLine_.Reset();
  leaves_->clear();
  tilePositions_->clear();
  if (bg::BubbleFactory* factory = BubbleFactory.get()) factory->Reset();
}

}  // namespace bg
