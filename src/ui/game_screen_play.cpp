// The play-loop part of the game screen: starting a level for the play loop, restarting and
// moving on inside the scene, the input lock, boosters, the shakes of a landing and the
// verdicts. The end-of-level popups come with the game-screen work; until then asking for one
// records its path.

#include <cmath>

#include "account/data_manager.h"
#include "level/bubble.h"
#include "level/covers.h"
#include "level/level_goal.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_fx.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "ui/game_screen.h"

namespace bg {

namespace {
constexpr float ShakeOut = 0.15f;
constexpr float ShakeBack = 0.2f;
constexpr float LevelCompletedCloseDelay = 0.75f;
}  // namespace

bg::GameLogic* GameScreen::PlayLogic() const { return dynamic_cast<bg::GameLogic*>(GameLogic.get()); }

// ------------------------------------------------------------------------------- level start

bool GameScreen::InitializeLevel() {
  int n = Preferences::GetInt("last_selected_level", 0);
  if (n == 0) n = LevelNum;
  return InitializeLevel(n);
}

bool GameScreen::InitializeLevel(int levelNum) {
  if (!BuildLevel(levelNum)) return false;
  // The goals widget names the colour each random-colour goal stands for; the play loop
  // needs the same answer to judge the goals, widget or not.
  if (bg::BubbleFactory* factory = BubbleFactory.get()) {
    for (auto& goal : levelInfo()->Goals) {
      if (auto* g = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) {
        g->ConcreteType = factory->RandomizedColor(ToIndex(g->Type));
      }
    }
  }
  if (Shooter) Shooter->Initialize(tileHeight());
  if (PlayerBubbles) PlayerBubbles->Initialize(*levelInfo());
  SendGameInfo();
  if (GameScroll) GameScroll->SetGameInfo(level(), tileHeight(), tilePositions(), ObjRef(topLine()), leaves());
  return true;
}

void GameScreen::OnGameRestarted() {
  ClearLevel();
  if (bg::GameLogic* logic = PlayLogic()) logic->Reset();
  if (GameScroll) GameScroll->Reset();
}

void GameScreen::OnNextLevelPlay() {
  OnGameRestarted();
  int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : LevelNum;
  if (next <= 0) next = 1;
  InitializeLevel(next);
}

// ------------------------------------------------------------------------------- input

void GameScreen::UnlockInput() {
  bg::GameLogic* logic = PlayLogic();
  if (logic && logic->IsChainingVoids) return;
  IsInputLocked = false;
}

bool GameScreen::CanPlayerShoot() const {
  const bg::GameLogic* logic = PlayLogic();
  return PlayerBubbles && PlayerBubbles->NumBubblesLeft >= 1 && !IsInputLocked && logic &&
         logic->GameStarted && popupCount() == 0;
}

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
    if (!b || std::abs(b->Column - shot.Column) > 1) continue;
    Vec3 dir = (b->Position() - from);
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
  Transform& t = bubble.transform();
  if (t.childCount() == 0) return {};
  Sequence body = shake(t.GetChild(0).gameObject());
  const ColorBubble* colour = bubble.AsColor();
  if (colour && colour->CoverType != CoverType::None && t.childCount() >= 2) {
    return shake(t.GetChild(1).gameObject());
  }
  return body;
}

// ------------------------------------------------------------------------------- verdicts
// TEMPORARY: moves to game_screen_flow.cpp (the end-of-level popups). Until then each entry
// point records the popup it was asked for, after the same delay.

Routine GameScreen::OpenPopupLater(std::string path, float delay) {
  co_await Wait(delay);
  RequestedPopups.push_back(std::move(path));
}

Routine GameScreen::DestroyLater(ObjRef object, float delay) {
  co_await Wait(delay);
  if (GameObject* o = object.get()) world().Destroy(*o);
}

void GameScreen::OpenWinPopupAsync() {
  if (fox) fox->PlayHappyAnimation();
  StartRoutine(OpenPopupLater("Popups/WinPopup", 0.5f));  // WinPopupDelay
}

void GameScreen::OpenOutOfBubblesPopupAsync() {
  StartRoutine(OpenPopupLater("Popups/OutOfBubblesPopup", 0.5f));  // OutOfBubblesPopupDelay
}

void GameScreen::OpenLosePopupAsync() {
  if (fox) fox->PlaySadAnimation();
  StartRoutine(OpenPopupLater("Popups/LosePopup", 0.5f));  // LosePopupDelay
}

void GameScreen::OpenLevelCompletedAnimation() {
  PlayFx::PlaySound("LevelComplete");
  Transform* parent = Canvas ? &Canvas->transform() : nullptr;
  GameObject* shown = nullptr;
  if (LevelCompletedAnimationTemplate) {
    World::BuildScope scope(world());
    shown = &LevelCompletedAnimationTemplate(world(), parent);
  } else {
    shown = &world().CreateObject("LevelCompletedAnimation", parent);
  }
  levelCompletedAnimation_ = shown;
}

void GameScreen::CloseLevelCompletedAnimation() {
  StartRoutine(DestroyLater(levelCompletedAnimation_, LevelCompletedCloseDelay));
}

void GameScreen::OnGameContinued() {
  bg::GameLogic* logic = PlayLogic();
  if (!(logic && logic->IsChainingVoids)) IsInputLocked = false;
}

void GameScreen::OnPauseButtonPressed() {
  if (PlayerBubbles && PlayerBubbles->IsPlayingEndGameSequence()) return;
  IsInputLocked = true;
  RequestedPopups.emplace_back("Popups/PausePopup");
}
// END OF TEMPORARY

}  // namespace bg
