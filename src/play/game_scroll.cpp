/*
 * Turns scroll requests into one timed move of bubbles, top line and leaves. PerformScroll locks
 * the input and starts the wait, UpdateScroll converts the change of ground row since the last
 * scroll into a distance, and ScrollLevel either shifts everything by it or hands over to
 * FixBubblePositions, which sets absolute places. The shared tile positions are updated at once
 * while the objects still tween towards them. Both moves end in Unlock. SetGameInfo has to supply
 * the level first.
 */
#include "play/game_scroll.h"

#include "level/bubble.h"
#include "level/gameplay_constants.h"
#include "level/level.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "play/play_field.h"

namespace bg {

void GameScroll::Start() {
  Wired(playField, "GameScroll.playField");
}

namespace {
constexpr const char* ScrolledHeightKey = "scrolled_height";
}

void GameScroll::SetGameInfo(std::shared_ptr<Level> level, float tileHeight,
                             std::shared_ptr<TilePositions> positions, ObjRef topLine,
                             std::shared_ptr<LeafList> leaves) {
  // A scroll asked for in the previous level has nothing to move in this one.
  if (scrollRoutine_ != 0) StopRoutine(scrollRoutine_);
  scrollRoutine_ = 0;
  moving_ = false;
  level_ = std::move(level);
  tileHeight_ = tileHeight;
  tilePositions_ = std::move(positions);
  topLine_ = topLine;
  leaves_ = std::move(leaves);
  // The baseline for the first scroll, which moves the field only by the rows gained or lost since
  // this point.
  prevLevelGround_ = level_ ? level_->GetGround() : -1;
  Preferences::SetFloat(ScrolledHeightKey, 0.f);
}

float GameScroll::TopPivotHeight() const {
  if (TopRowRest) return TopRowRest();
  Camera* camera = Camera::main(world());
  if (!camera) return 0;
  return camera
      ->ScreenToWorldPoint(
          Vec3(0, GameplayConstants::TopPivotHeight * static_cast<float>(camera->pixelHeight()), 0))
      .y;
}

bool GameScroll::PartlyInView(float y) const {
  float viewTop = 0;
  if (ViewTop) {
    viewTop = ViewTop();
  } else if (Camera* camera = Camera::main(world())) {
    viewTop = camera->ScreenToWorldPoint(Vec3(0, static_cast<float>(camera->pixelHeight()), 0)).y;
  } else {
    return false;
  }
  return y - tileHeight_ * 0.5f < viewTop;
}

void GameScroll::SettleTopRow() {
  Camera* camera = Camera::main(world());
  if (!camera || !level_ || !tilePositions_ || tilePositions_->empty() || (*tilePositions_)[0].empty()) return;
  const float top = (*tilePositions_)[0][0].y;
  const float screenTop = camera->ScreenToWorldPoint(Vec3(0, static_cast<float>(camera->pixelHeight()), 0)).y;
  // Nothing to do when the row already rests at or below the pivot, or when its lower edge is at
  // or above the screen top. Scrolling stays enabled after this settling, unlike after the pin in
  // ScrollLevel.
  if (top <= TopPivotHeight() || top - tileHeight_ * 0.5f >= screenTop) return;
  FixBubblePositions(top);
}

void GameScroll::PerformScroll() {
  // A new request restarts the wait: requests at 0 s and 0.3 s give one scroll, at 0.8 s.
  if (scrollRoutine_ != 0) StopRoutine(scrollRoutine_);
  scrollRoutine_ = 0;
  // Leaves before locking, since no scroll would follow to release the input.
  if (!gameObject().activeInHierarchy()) return;
  if (playField) playField->LockInput();
  scrollRoutine_ = StartRoutine(ScrollRoutine());
}

Routine GameScroll::ScrollRoutine() {
  co_await Wait(RequestDelay);
  // Cleared before UpdateScroll, because Unlock keeps the input locked while this id is set, and a
  // pinned field calls Unlock straight away.
  scrollRoutine_ = 0;
  UpdateScroll();
}

// The end of a scroll's move releases the input, unless a newer request came during the move:
// requests collapse into one scroll with the input locked throughout, so a shot can never be
// fired while the field is still to move.
void GameScroll::Unlock() {
  moving_ = false;
  if (scrollRoutine_ != 0) return;
  if (playField) playField->UnlockInput();
}

void GameScroll::UpdateScroll() {
  if (isScrollDisabled_ || !level_) {
    Unlock();
    return;
  }
  int ground = level_->GetGround();
  ScrollLevel(ground - prevLevelGround_);
  prevLevelGround_ = ground;
}

void GameScroll::MoveStoredPositions(float dy) {
  Preferences::SetFloat(ScrolledHeightKey, Preferences::GetFloat(ScrolledHeightKey, 0.f) + dy);
  if (!tilePositions_) return;
  for (auto& row : *tilePositions_) {
    for (Vec2& p : row) p.y += dy;
  }
}

void GameScroll::ScrollLevel(int rows) {
  // Negative when the ground row gets smaller: from 12 to 10 gives -2 row pitches, so the field
  // moves down. With 0 rows the tweens still run, and their end releases the input.
  const float d = tileHeight_ * static_cast<float>(rows) * GameplayConstants::TileHeightMultiplier;
  MoveStoredPositions(d);
  float top = tilePositions_ && !tilePositions_->empty() && !(*tilePositions_)[0].empty()
                  ? (*tilePositions_)[0][0].y
                  : 0.f;
  float pivot = TopPivotHeight();
  // Tests where the top row would land, as the stored positions already include the shift but the
  // bubbles have not moved yet.
  if (top <= pivot || (ViewTop && PartlyInView(top))) {
    FixBubblePositions(top);
    isScrollDisabled_ = true;
    return;
  }

  Tweens& tweens = Tweens::Of(world());
  const float duration = GameplayConstants::LevelScrollSpeed;
  moving_ = true;
  for (auto& row : level_->Tiles) {
    for (Bubble* b : row) {
      if (b) tweens.MoveBy(b->gameObject(), Vec3(0, d, 0), duration);
    }
  }
  if (leaves_) {
    for (ObjRef& leaf : *leaves_) {
      if (GameObject* l = leaf.get()) tweens.MoveBy(*l, Vec3(0, d, 0), duration);
    }
  }
  if (GameObject* line = topLine_.get()) {
    tweens.MoveBy(*line, Vec3(0, d, 0), duration).SetLink(gameObject()).OnComplete([this] { Unlock(); });
  } else {
    // Without a top line, an empty interval of the same length stands in to call Unlock.
    tweens.NewSequence(gameObject()).AppendInterval(duration).AppendCallback([this] { Unlock(); });
  }
}

void GameScroll::FixBubblePositions(float tentativeY) {
  const float pivot = TopPivotHeight();
  const float pitch = tileHeight_ * GameplayConstants::TileHeightMultiplier;
  const float duration = GameplayConstants::LevelScrollSpeed;
  Tweens& tweens = Tweens::Of(world());
  moving_ = true;
  for (size_t r = 0; r < level_->Tiles.size(); ++r) {
    for (Bubble* b : level_->Tiles[r]) {
      if (!b) continue;
      Vec3 p = b->Position();
      // An absolute target, so a bubble reaches its row's height wherever it is now; row 3 ends
      // three pitches below the pivot.
      tweens.Move(b->gameObject(), Vec3(p.x, pivot - static_cast<float>(r) * pitch, p.z), duration);
    }
  }
  if (GameObject* line = topLine_.get()) {
    Vec3 p = line->transform().position();
    tweens.Move(*line, Vec3(p.x, pivot + 0.6f * tileHeight_, p.z), duration)
        .SetLink(gameObject())
        .OnComplete([this] { Unlock(); });
  } else {
    tweens.NewSequence(gameObject()).AppendInterval(duration).AppendCallback([this] { Unlock(); });
  }
  if (leaves_) {
    for (ObjRef& leaf : *leaves_) {
      if (GameObject* l = leaf.get()) {
        Vec3 p = l->transform().position();
        tweens.Move(*l, Vec3(p.x, pivot + tileHeight_, p.z), duration);
      }
    }
  }
  // Corrects the stored top from its tentative height to the pivot: from 10, a shift of -2 gives
  // 8, and with the pivot at 9 this adds 1.
  MoveStoredPositions(pivot - tentativeY);
}

}  // namespace bg
