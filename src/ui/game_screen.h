#pragma once
// The screen controller of the game scene (on the object named "GameScreen", beside its play
// field). It drives a level from start to result as the player sees it: the scene start (the
// first level), a level's start sequence (its background, booster bar, goals popup and
// first-time help, after which the level starts and the player may shoot), the verdict popups
// the play field's signals ask for, restart and next level in place, pause, the top canvas,
// and the life that losing or leaving a level costs.
//
// A level attempt is at stake from the moment it is built until it is won or has been charged
// a life; only then does leaving the game cost one.
//
// A win's interstitial shows a second into the win popup, or at once when the player leaves the
// popup before then (Next, Replay): always between the levels, before the next one's start
// sequence, which waits for it to close.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/render/texture.h"
#include "play/play_field.h"
#include "ui/base_screen.h"

namespace bg {

class CheckForFreeLives;
class GameUi;
class LevelGoalsWidget;
class InGameBoostersWidget;
class WinPopup;
class Image;
struct GameConfiguration;

class GameScreen : public BaseScreen {
 public:
  int LevelNum = 1;  // played when no level was chosen

  // Set in the scene.
  Ref<PlayField> Field;
  TemplateBuilder LevelCompletedAnimationTemplate;
  // Scene start runs only on a screen built as the game scene (RunsSceneStart), so a test can
  // drive a bare screen by hand.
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

  // The level being played (0 before the first build).
  int PlayedLevel() const { return playedLevel_; }
  const std::shared_ptr<LevelInfo>& levelInfo() const;

  // Builds level n on the field with its widgets and starts nothing yet; false when it could
  // not be loaded. `introduce` also runs what a new level shows first: its background, the
  // booster bar, the goals popup, then first-time help (level 1's tutorial, the cards of new
  // bubbles, a booster's introduction, each once per player); the level starts after the last.
  bool PlayLevel(int levelNum, bool introduce);
  // The level being played, again (try again, restart), started at once. No level starts
  // without a life: with none left the lives popup opens instead and false is returned.
  bool RestartLevel();
  // The player's next level after a win ("Next"), introduced like a new level; the same rule.
  bool PlayNextLevel();
  // Whether another attempt could start now: a life left once the attempt in play (if any) has
  // paid its own.
  bool HasLifeForAnotherAttempt() const;
  // The lives popup, once however often it is asked for.
  void OpenLivesPopup();
  // Extra shots after running out (bought or from an advertisement).
  void ContinueLevel(int extraShots);
  // The level starts (its start sequence is done): shots are allowed, and the boosters chosen
  // on the start popup leave the stock now, on the field from the first shot.
  void StartLevel();
  // The boosters chosen for this scene's first level (bits by PurchasableBoosterBubbleType).
  int chosenBoosters() const { return startBoosters_; }

  void UnlockInput();
  bool IsInputLocked() const;
  bool CanPlayerShoot() const;
  void OnPauseButtonPressed();
  // Whether the level has help to show again (level 1's tutorial, a booster it introduces), and
  // showing it (from the pause popup), with the input locked until it has gone.
  bool LevelHasHelp() const;
  void ShowLevelHelp();

  void OpenWinPopupAsync();
  void OpenOutOfBubblesPopupAsync();
  void OpenLosePopupAsync();
  void OpenLevelCompletedAnimation();
  void CloseLevelCompletedAnimation();
  bool IsLevelCompletedAnimationShown() const { return static_cast<bool>(levelCompletedAnimation_); }

  void OpenWinPopup();
  void OpenLosePopup();
  void OpenCoinsPopup();
  void OpenTopCanvas();
  void CloseTopCanvas();
  // Charges the attempt in play one life, once: a second call for the same attempt does nothing.
  // True when a life was taken (none is when the attempt was paid for, or no life was left).
  bool PenalizePlayer();
  // A level attempt is in play: built, not won, not yet charged, and not a practice (which never
  // costs a life).
  bool LevelAtStake() const { return attempt_ == Attempt::InPlay && !practice_; }
  // The next start of the game scene plays this level file's text for practice (a level tried
  // from the editor): no life is at stake, nothing of the player's progress or coins changes,
  // no level events go to analytics, and the end of the level leads to `returnScene`.
  static void RequestPractice(std::string levelText, std::string returnScene);
  bool IsPractice() const { return practice_; }

  // The level whose definition exists nearest at or below n, looked for among the shipped
  // levels only (the last one once every level is won), or 0 when there is none.
  static int PlayableLevel(int n);

 protected:
  void Start() override;
  void OnApplicationQuit() override;

 private:
  enum class Attempt { None, InPlay, Won, Charged };
  void ConnectAds();
  std::vector<Connection> adConnections_;

  void ConnectField();
  void OnLevelWon(const LevelWon& won);
  void SetUpLevelWidgets();
  void IntroduceLevel();
  Routine StartSequence(int level);
  Routine HelpAgain(int level);
  void OpenTutorial();
  void OpenBoosterIntroduction(int booster);
  static std::vector<int> BoostersIntroducedOn(int level);
  // No popup open or on its way and no interstitial on the screen.
  bool NothingOver() const;
  void ShowDueInterstitial();
  Routine WinPopupRoutine();
  Routine OutOfBubblesPopupRoutine();
  Routine LosePopupRoutine();
  Routine InterstitialRoutine();
  Routine DestroyLater(ObjRef object, float delay);
  void OnWinPopupOpened(WinPopup& popup);
  void ShowBackground();
  bool StartPractice();
  void EndPractice(const std::string& text);
  Routine LeavePracticeRoutine();
  Routine PracticeStartSequence();

  int playedLevel_ = 0;
  bool practice_ = false;
  std::string practiceReturn_;
  int startBoosters_ = 0;
  Attempt attempt_ = Attempt::None;
  RoutineId startSequence_ = 0;
  RoutineId help_ = 0;
  RoutineId interstitial_ = 0;
  bool interstitialDue_ = false;
  bool interstitialShowing_ = false;
  ObjRef levelCompletedAnimation_;
  std::vector<Connection> fieldConnections_;
};

}  // namespace bg
