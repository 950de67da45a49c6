// The level flow of the game screen: the scene start (first level, goals popup, tutorials),
// building a level with its widgets, restart and next level in place, the verdict popups with
// stars and best score, pause, the top canvas, and the lives that losing or leaving costs.

#include "account/data_manager.h"
#include "account/preference_keys.h"
#include "economy/check_for_free_lives.h"
#include "economy/store_services.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/level_goal.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_fx.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "ui/end_game_popups.h"
#include "ui/game_screen.h"
#include "ui/level_popups.h"
#include "ui/level_widgets.h"
#include "ui/sound_player.h"

namespace bg {

namespace {
namespace PK = PreferenceKeys;

constexpr float kWinPopupDelay = 0.5f;          // GameplayConstants.WinPopupDelay
constexpr float kLosePopupDelay = 0.5f;         // GameplayConstants.LosePopupDelay
constexpr float kOutOfBubblesPopupDelay = 0.5f; // GameplayConstants.OutOfBubblesPopupDelay
constexpr float kLevelCompletedCloseDelay = 0.75f;
constexpr float kTutorialDelay = 2.0f;
constexpr float kInterstitialDelay = 1.0f;
}  // namespace

// ------------------------------------------------------------------------------- scene start

void GameScreen::Start() {
  BaseScreen::Start();
  if (!RunsSceneStart) return;
  if (OpensPlayersNextLevel) {
    int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
    if (next < 1) next = 1;
    const int playable = PlayableLevel(next);
    Preferences::SetInt(PK::LastSelectedLevel, playable > 0 ? playable : next);
  }
  MeasureTileSize();
  InitializeObjectPools();
  if (!InitializeLevel()) {
    Log::Error("game screen: no level to start");
    return;
  }
  ShowBackground();
  if (InGameBoostersWidget* boosters = inGameBoostersWidget.get()) {
    boosters->Initialize(ConfigOrShared(GameConfig), *levelInfo());
  }
  std::shared_ptr<LevelInfo> info = levelInfo();
  OpenPopup<LevelGoalsPopup>("Popups/LevelGoalsPopup", [info](LevelGoalsPopup& popup) { popup.SetGoals(*info); });
  StartRoutine(TutorialRoutine());
  SoundPlayer::PlaySoundFx("ReadyGo");
  if (AdManager* ads = AdManager::Instance()) ads->LoadInterstititalAd();
}

void GameScreen::ShowBackground() {
  Image* image = BackgroundImage.get();
  if (!image || !BackgroundSprites || !levelInfo()) return;
  if (Sprite s = BackgroundSprites(levelInfo()->BackgroundSprite)) image->sprite = s;
}

Routine GameScreen::TutorialRoutine() {
  co_await Wait(kTutorialDelay);
  const int level = Preferences::GetInt(PK::LastSelectedLevel, 0);
  if (level == 1) {
    OpenPopup<TutorialPopup>("Popups/TutorialPopup", [](TutorialPopup& p) { p.StartTutorial(0); });
    co_return;
  }
  // A booster is introduced on the level where it first becomes available.
  static constexpr int kIntroLevels[] = {5, 8, 11, 14, 21};
  for (int i = 0; i < 5; ++i) {
    if (level == kIntroLevels[i]) {
      OpenPopup<BoosterTutorialIntroPopup>("Popups/NewBubbleIntroPopup",
                                           [i](BoosterTutorialIntroPopup& p) { p.Initialize(i); });
    }
  }
}

int GameScreen::PlayableLevel(int n) {
  for (int level = n; level >= 1; --level) {
    if (FileUtils::FileExists(FileUtils::LevelPath(level))) return level;
  }
  return 0;
}

// ------------------------------------------------------------------------------- building

bool GameScreen::InitializeLevel() {
  int n = Preferences::GetInt(PK::LastSelectedLevel, 0);
  if (n == 0) n = LevelNum;
  return InitializeLevel(n);
}

bool GameScreen::InitializeLevel(int levelNum) {
  if (!BuildLevel(levelNum)) return false;
  // The play loop judges random-colour goals by the colour the level's random order gives
  // them; the goals widget below finds the same colour through the pools.
  if (bg::BubbleFactory* factory = BubbleFactory.get()) {
    for (auto& goal : levelInfo()->Goals) {
      if (auto* g = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) {
        g->ConcreteType = factory->RandomizedColor(ToIndex(g->Type));
      }
    }
  }
  if (Shooter) Shooter->Initialize(tileHeight());
  if (bg::GameUi* ui = GameUi.get()) {
    if (ScoreWidget* score = ui->ScoreWidget.get()) {
      score->Fill(levelInfo()->Star1Score, levelInfo()->Star2Score, levelInfo()->Star3Score);
    }
  }
  if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) {
    static const std::vector<Ref<ObjectPool>> kNoPools;
    goals->Initialize(levelInfo()->Goals, BubbleFactory ? BubbleFactory->RandomizedColorBubblePools : kNoPools);
  }
  if (PlayerBubbles) PlayerBubbles->Initialize(*levelInfo());
  SendGameInfo();
  if (GameScroll) GameScroll->SetGameInfo(level(), tileHeight(), tilePositions(), ObjRef(topLine()), leaves());
  return true;
}

void GameScreen::OnGameRestarted() {
  ClearLevel();
  if (bg::GameLogic* logic = PlayLogic()) logic->Reset();
  if (GameScroll) GameScroll->Reset();
  if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) goals->Reset();
}

void GameScreen::OnNextLevelPlay() {
  OnGameRestarted();
  int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : LevelNum;
  if (next <= 0) next = 1;
  // Once every shipped level is won there is no next one: the last level is played again.
  const int playable = PlayableLevel(next);
  InitializeLevel(playable > 0 ? playable : next);
}

// ------------------------------------------------------------------------------- verdicts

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

Routine GameScreen::DestroyLater(ObjRef object, float delay) {
  co_await Wait(delay);
  if (GameObject* o = object.get()) world().Destroy(*o);
}

void GameScreen::CloseLevelCompletedAnimation() {
  StartRoutine(DestroyLater(levelCompletedAnimation_, kLevelCompletedCloseDelay));
}

void GameScreen::OpenWinPopupAsync() {
  if (fox) fox->PlayHappyAnimation();
  StartRoutine(WinPopupRoutine());
}

Routine GameScreen::WinPopupRoutine() {
  co_await Wait(kWinPopupDelay);
  OpenWinPopup();
}

void GameScreen::OpenWinPopup() {
  // The level-success reports would go to analytics here; with no analytics service they are
  // dropped.
  RequestedPopups.emplace_back("Popups/WinPopup");
  OpenPopup<WinPopup>("Popups/WinPopup", [this](WinPopup& popup) { OnWinPopupOpened(popup); });
  StartRoutine(InterstitialRoutine());
}

void GameScreen::OnWinPopupOpened(WinPopup& popup) {
  bg::GameLogic* logic = PlayLogic();
  const LevelInfo* info = levelInfo().get();
  if (!logic || !info) return;
  const int score = logic->GameState.Score;
  const int n = info->Number;
  if (DataManager* data = DataManager::Instance) {
    data->UpdateNextLevel(n);
    data->SavePlayerData();
  }
  // Stars: 3 and 2 by the thresholds. A win below the second threshold still earns one star
  // (the score bar lit it at the first threshold), so no won level is left without a record.
  const std::string starsKey = PK::LevelStarsKey(n);
  const int old = Preferences::GetInt(starsKey, 0);
  int stars = 1;
  if (score >= info->Star3Score) {
    stars = 3;
  } else if (score >= info->Star2Score) {
    stars = 2;
  }
  popup.SetStars(stars);
  if (stars > old) Preferences::SetInt(starsKey, stars);  // a better count is never lowered
  const std::string scoreKey = PK::LevelScoreKey(n);
  if (Preferences::GetInt(scoreKey, 0) < score) Preferences::SetInt(scoreKey, score);
  popup.SetScore(score);
  if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) popup.SetGoals(info->Goals, logic->GameState, *goals);
}

Routine GameScreen::InterstitialRoutine() {
  co_await Wait(kInterstitialDelay);
  const int level = Preferences::GetInt(PK::LastSelectedLevel, 0);
  // Levels 8, 10 and every level from 12 on are followed by an interstitial.
  const bool due = level >= 7 && !(level <= 11 && level % 2 == 1);
  if (due) {
    if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitialAd();
  }
}

void GameScreen::OpenOutOfBubblesPopupAsync() { StartRoutine(OutOfBubblesPopupRoutine()); }

Routine GameScreen::OutOfBubblesPopupRoutine() {
  co_await Wait(kOutOfBubblesPopupDelay);
  RequestedPopups.emplace_back("Popups/OutOfBubblesPopup");
  OpenPopup<OutOfBubblesPopup>("Popups/OutOfBubblesPopup", [this](OutOfBubblesPopup& popup) {
    popup.SetInfo(this);
    OpenTopCanvas();
  });
}

void GameScreen::OpenLosePopupAsync() {
  if (fox) fox->PlaySadAnimation();
  StartRoutine(LosePopupRoutine());
}

Routine GameScreen::LosePopupRoutine() {
  co_await Wait(kLosePopupDelay);
  OpenLosePopup();
}

void GameScreen::OpenLosePopup() {
  // The level-fail reports would go to analytics here; with no analytics service they are
  // dropped. Losing costs a life now, not when the player leaves.
  PenalizePlayer();
  RequestedPopups.emplace_back("Popups/LosePopup");
  OpenPopup<LosePopup>("Popups/LosePopup", [this](LosePopup& popup) {
    bg::GameLogic* logic = PlayLogic();
    const LevelInfo* info = levelInfo().get();
    if (!logic || !info) return;
    popup.SetScore(logic->GameState.Score);
    if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) popup.SetGoals(info->Goals, logic->GameState, *goals);
  });
}

void GameScreen::OpenCoinsPopup() { OpenPopup("Popups/BuyCoinsPopup"); }

void GameScreen::OnGameContinued() {
  CloseTopCanvas();
  bg::GameLogic* logic = PlayLogic();
  if (!(logic && logic->IsChainingVoids)) IsInputLocked = false;
}

void GameScreen::OnPauseButtonPressed() {
  if (PlayerBubbles && PlayerBubbles->IsPlayingEndGameSequence()) return;
  IsInputLocked = true;
  RequestedPopups.emplace_back("Popups/PausePopup");
  OpenPopup("Popups/PausePopup");
}

void GameScreen::PenalizePlayer() {
  if (CheckForFreeLives* lives = FreeLivesChecker.get()) lives->RemoveLife();
}

void GameScreen::OpenTopCanvas() {
  if (GameObject* top = TopCanvas.get()) top->SetActive(true);
}

void GameScreen::CloseTopCanvas() {
  if (GameObject* top = TopCanvas.get()) top->SetActive(false);
}

}  // namespace bg
