#pragma once
// The screen controller of the game scene (the object named "GameScreen").
//
// This file holds the level-building part of the screen: measuring one bubble, warming up and
// resetting the pools, loading a level and building it on screen (slot positions, camera,
// bubbles from the pools, the line above the top row, the leaves), and clearing it before the
// next build. Starting a level, the tutorials, the end-of-level popups, restart / next level,
// pause, the input lock and boosters are added here by the play-loop and game-screen work.
//
// Building a level, in this order (InitializeLevel does it once the rest exists):
//   MeasureTileSize() and InitializeObjectPools()   once, when the screen starts
//   BuildLevel(n)        LoadLevel -> BubbleFactory.PreLevelInitialize -> CreateLevel ->
//                        BubbleFactory.PostLevelInitialize
//   (widgets and the shot queue)
//   SendGameInfo()       GameLogic.SetGameInfo with the values below
// and before building again on the same screen: ClearLevel().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/game_logic_interface.h"
#include "level/level.h"
#include "level/level_info.h"
#include "level/level_utils.h"
#include "level/object_pool.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/render/texture.h"
#include "platform/tween/tween.h"
#include "ui/base_screen.h"

namespace bg {

class GameLogic;
class GameScroll;
class Shooter;
class PlayerBubbles;
class Fox;
class Bubble;
class CheckForFreeLives;
class GameUi;
class LevelGoalsWidget;
class InGameBoostersWidget;
class WinPopup;
class Image;
struct GameConfiguration;

class GameScreen : public BaseScreen {
 public:
  int LevelNum = 1;  // played when no level was chosen on the map

  // Set in the scene.
  Ref<bg::BubbleFactory> BubbleFactory;
  Ref<bg::BubblePool> BubblePool;
  Ref<bg::FxPool> FxPool;
  Ref<ObjectPool> ScoreTextPool;
  TemplateBuilder TopLineTemplate;
  Ref<IGameLogic> GameLogic;

  // One bubble's world size, from the sprite of the Black colour bubble.
  void MeasureTileSize();
  // Warms up every effect pool under FxPool and the score-text pool.
  void InitializeObjectPools();
  // Gives back every handed-out object of the pools under BubblePool, under FxPool and of the
  // score-text pool.
  void ResetObjectPools();

  // Loads the definition and makes an empty grid for it. A missing or broken level is logged
  // and leaves the screen without a level (false).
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
  // Before a level is built again on this screen: covers back to their pools, every pool
  // reset, the top line gone, leaves and slot positions cleared, the factory's colours cleared.
  void ClearLevel();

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

  // --- play loop (implemented in src/ui/game_screen_play.cpp) ----------------------------
  // The input lock, whether a shot is allowed, boosters and the landing shakes. The level
  // start and the verdicts declared here are defined with the level flow
  // (game_screen_flow.cpp).
  Ref<bg::GameScroll> GameScroll;
  Ref<bg::Shooter> Shooter;
  Ref<bg::PlayerBubbles> PlayerBubbles;
  Ref<bg::Fox> fox;
  TemplateBuilder LevelCompletedAnimationTemplate;
  bool IsInputLocked = false;
  std::vector<std::string> RequestedPopups;

  // The play logic behind GameLogic.
  bg::GameLogic* PlayLogic() const;
  // The level in "last_selected_level" (LevelNum when none), built and handed to the play
  // loop; false when it could not be loaded.
  bool InitializeLevel();
  // Builds level n and hands it to the shot queue, the play logic and scrolling.
  bool InitializeLevel(int levelNum);
  void OnGameRestarted();
  void OnNextLevelPlay();
  void OnGameContinued();

  void LockInput() { IsInputLocked = true; }
  // Refused while a void chain runs: the chain releases the input itself when it ends.
  void UnlockInput();
  bool CanPlayerShoot() const;
  // False when the booster could not be applied now (the caller keeps it in stock).
  bool ApplyBooster(PurchasableBoosterBubbleType type);
  void OnPauseButtonPressed();

  void MoveNeighbours(Bubble& shot, int row, float strength);
  Sequence ShakeBubble(Bubble& bubble, Vec3 offsetDir, float strength);

  void OpenWinPopupAsync();
  void OpenOutOfBubblesPopupAsync();
  void OpenLosePopupAsync();
  void OpenLevelCompletedAnimation();
  void CloseLevelCompletedAnimation();
  bool IsLevelCompletedAnimationShown() const { return static_cast<bool>(levelCompletedAnimation_); }

 private:
  Routine DestroyLater(ObjRef object, float delay);
  ObjRef levelCompletedAnimation_;

 public:
  // --- end of the play-loop block ---------------------------------------------------------

  // --- level flow and popups (src/ui/game_screen_flow.cpp) --------------------------------
  // Scene start (first level, goals popup, tutorials), the verdict popups with stars and best
  // score, restart and next level in place, pause, the top canvas and the lives it costs.
  // Scene start runs only on a screen built as the game scene (RunsSceneStart), so a test
  // can drive a bare screen by hand.
  bool RunsSceneStart = false;
  // Until the level map exists the scene itself picks the level: the player's next one (the
  // last shipped level once all are won), written to "last_selected_level" at scene start.
  bool OpensPlayersNextLevel = false;
  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  Ref<CheckForFreeLives> FreeLivesChecker;
  Ref<bg::GameUi> GameUi;
  Ref<bg::LevelGoalsWidget> LevelGoalsWidget;
  Ref<InGameBoostersWidget> inGameBoostersWidget;
  Ref<Image> BackgroundImage;
  // The background picture of a level, by the level's background name.
  std::function<Sprite(const std::string&)> BackgroundSprites;
  ObjRef TopCanvas;  // drawn above popups while some of them are open

  void OpenWinPopup();
  void OpenLosePopup();
  void OpenCoinsPopup();
  void OpenTopCanvas();
  void CloseTopCanvas();
  void PenalizePlayer();
  // The level whose definition exists nearest at or below n (the last shipped level once every
  // level is won), or 0 when there is none.
  static int PlayableLevel(int n);

 protected:
  void Start() override;

 private:
  Routine TutorialRoutine();
  Routine WinPopupRoutine();
  Routine OutOfBubblesPopupRoutine();
  Routine LosePopupRoutine();
  Routine InterstitialRoutine();
  void OnWinPopupOpened(WinPopup& popup);
  void ShowBackground();
  // --- end of the level-flow block ---------------------------------------------------------

 private:
  float tileWidth_ = 1, tileHeight_ = 1;
  float totalWidth_ = 0, totalHeight_ = 0;
  std::shared_ptr<Level> level_;
  std::shared_ptr<LevelInfo> levelInfo_;
  std::shared_ptr<TilePositions> tilePositions_ = std::make_shared<TilePositions>();
  ObjRef topLine_;
  std::shared_ptr<LeafList> leaves_ = std::make_shared<LeafList>();
};

}  // namespace bg
