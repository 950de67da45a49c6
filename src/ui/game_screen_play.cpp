// The play-loop part of the game screen: the input lock, whether a shot is allowed, boosters
// and the shakes of a landing. Level start, restart, next level and the verdicts are in
// game_screen_flow.cpp.

#include <cmath>

#include "level/bubble.h"
#include "level/covers.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "play/game_logic.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "ui/game_screen.h"

namespace bg {

namespace {
// Durations of the two moves that ShakeBubble appends, so a part is pushed out and brought back in
// 0.35 altogether.
constexpr float ShakeOut = 0.15f;
constexpr float ShakeBack = 0.2f;
}  // namespace

// The cast gives null when nothing is wired or the object is of another kind, so callers test the
// result before use.
bg::GameLogic* GameScreen::PlayLogic() const { return dynamic_cast<bg::GameLogic*>(GameLogic.get()); }

// ------------------------------------------------------------------------------- input

void GameScreen::UnlockInput() {
  bg::GameLogic* logic = PlayLogic();
  // An unlock asked for during a void chain is dropped, not remembered: the lock stays until a
  // later call gets through.
  if (logic && logic->IsChainingVoids) return;
  IsInputLocked = false;
}

bool GameScreen::CanPlayerShoot() const {
  const bg::GameLogic* logic = PlayLogic();
  // The popup count is tested apart from the lock, so an open popup blocks shooting even when the
  // input is unlocked.
  return PlayerBubbles && PlayerBubbles->NumBubblesLeft >= 1 && !IsInputLocked && logic &&
         logic->GameStarted && popupCount() == 0;
}

// Tells the caller whether the booster took effect: false means that the shooter or the player's
// bubbles are missing, or that CreatePurchasableBoosterBubble refused.
bool GameScreen::ApplyBooster(PurchasableBoosterBubbleType type) {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim:
      if (!Shooter) return false;
      Shooter->ApplySuperAim();
      return true;
    case PurchasableBoosterBubbleType::RainbowBubble:
    case PurchasableBoosterBubbleType::HorizontalBomb:
    case PurchasableBoosterBubbleType::CircleBomb:
    case PurchasableBoosterBubbleType::ColorBomb:
      return PlayerBubbles && PlayerBubbles->CreatePurchasableBoosterBubble(type);
  }
  return false;
}

// ------------------------------------------------------------------------------- shakes

void GameScreen::MoveNeighbours(Bubble& shot, int row, float strength) {
  const Level* lvl = level().get();
  if (!lvl || row < 0 || row >= lvl->Rows) return;
  Vec3 from = shot.Position();
  for (int c = 0; c < lvl->WidthOfRow(row); ++c) {
    Bubble* b = lvl->GetTile(row, c);
    // Empty cells are skipped, and so are bubbles more than one column away: a shot in column 4
    // moves columns 3 to 5 of the row.
    if (!b || std::abs(b->Column - shot.Column) > 1) continue;
    Vec3 dir = (b->Position() - from);
    // The push points away from the shot. Depth is cleared before normalizing, so that a
    // difference in z does not shorten the visible move.
    dir.z = 0;
    ShakeBubble(*b, dir.Normalized(), strength);
  }
}

Sequence GameScreen::ShakeBubble(Bubble& bubble, Vec3 offsetDir, float strength) {
  Tweens& tweens = Tweens::Of(world());
  auto shake = [&](GameObject& part) {
    Vec3 delta = offsetDir * strength;
    return tweens.NewSequence(part)
        .Append(tweens.MoveBy(part, delta, ShakeOut).SetEase(Ease::Linear))
        .Append(tweens.MoveBy(part, -delta, ShakeBack).SetEase(Ease::Linear));
  };
  // The child parts are moved and the bubble's own transform is left alone, so a shake does not
  // shift the bubble from its cell.
  Transform& t = bubble.transform();
  if (t.childCount() == 0) return {};
  Sequence body = shake(t.GetChild(0).gameObject());
  const ColorBubble* colour = bubble.AsColor();
  if (colour && colour->CoverType != CoverType::None && t.childCount() >= 2) {
    // A covered bubble has its body and its cover shaken together; the caller gets the cover's
    // sequence, which has the same length as the body's.
    return shake(t.GetChild(1).gameObject());
  }
  return body;
}

}  // namespace bg
