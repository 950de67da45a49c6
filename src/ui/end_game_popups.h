#pragma once
// The popups that end or interrupt a level: win and lose (both end-of-level popups with the
// score and one result line per goal), the out-of-shots offer and the pause popup.

#include <functional>
#include <memory>
#include <vector>

#include "economy/coins_system.h"
#include "level/game_configuration.h"
#include "level/level_goal.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class EndGameGoalWidget;
class GameScreen;
class GameState;
class LevelGoalsWidget;

class EndGamePopup : public Popup {
 public:
  Ref<Text> scoreText;
  ObjRef goalGroup;
  std::function<EndGameGoalWidget&(World&, Transform*)> endGameGoalWidgetTemplate;
  // The popup's jingle, played on opening when effects are on (the level-complete or fail tune).
  std::string jingle;

  void SetScore(int score);
  void SetGoals(const std::vector<std::unique_ptr<LevelGoal>>& goals, const GameState& gameState,
                const LevelGoalsWidget& goalsWidget);

  void OnCloseButtonPressed();
  void OnReplayButtonPressed();
  void OnNextButtonPresed();

  bool jinglePlayed() const { return jinglePlayed_; }

 protected:
  void Start() override;

 private:
  GameScreen* Screen() const;
  // Replay's and Next's common part: acts once and closes, and returns the screen to start the
  // attempt on; null when nothing is to start (acted already, or no life: the lives popup opens).
  GameScreen* TakeAnotherAttempt();
  bool jinglePlayed_ = false;
};

class WinPopup : public EndGamePopup {
 public:
  Ref<Image> star1, star2, star3;
  ObjRef star1Particles, star2Particles, star3Particles;
  Sprite disabledStarSprite;

  void SetStars(int stars);
  int stars() const { return stars_; }

 private:
  int stars_ = 3;
};

class LosePopup : public EndGamePopup {
 public:
  ObjRef lifeLost;  // the heart with "-1"
  // The heart shows only when the lost level took a life.
  void ShowLifeLost(bool taken);
};

class OutOfBubblesPopup : public Popup {
 public:
  const GameConfiguration* GameConfig = nullptr;
  bg::CoinsSystem* coinsSystem = &CoinsSystem::Instance();
  Ref<AnimatedButton> WatchAdButton;
  Ref<Text> numBubblesText, priceText, priceBorderText;
  Ref<bg::GameScreen> gameScreen;

  void SetInfo(GameScreen* screen);
  void OnBuyButtonPressed();
  void WatchAdButtonPresed();
  void OnQuitButtonPressed();
};

// A button icon with an "off" mark; the pause popup's music and sound switches.
class IconToggle : public Component {
 public:
  ObjRef offMark;
  void SwapSprite();
  void SetEnabled(bool enabled);
  bool isEnabled() const { return !offMark || !offMark->activeSelf(); }
};

class PausePopup : public Popup {
 public:
  Ref<AnimatedButton> musicButton, soundButton;
  ObjRef helpButton;  // shown on a level with help to show again (level 1's tutorial, a new booster)

  void OnContinueButtonPressed();
  void OnRestartButtonPressed();
  void OnQuitButtonPressed();
  // Closes the popup and shows the level's help again; the level goes on once it has gone.
  void OnHelpButtonPressed();
  void OnMusicButtonPressed();
  void OnSoundButtonPressed();
  // The whole settings over the pause (sound and music switches follow them when it closes).
  void OnSettingsButtonPressed();

 protected:
  void Start() override;

 private:
  GameScreen* Screen() const;
  void ShowSwitches();
};

}  // namespace bg
