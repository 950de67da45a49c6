#pragma once
// The popups around the start of a level and the use of boosters: the start popup of the map,
// the goals popup that opens the level's start sequence, the booster shop of the booster bar,
// the introduction of a new booster and the first level's tutorial.

#include <string>
#include <vector>

#include "economy/coins_system.h"
#include "level/bubble_types.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class InGameBoosterButton;
class GoalItem;
struct LevelInfo;

// Names and descriptions of the five boosters, by PurchasableBoosterBubbleType.
struct BoosterText {
  const char* name;
  const char* description;
};
const BoosterText* GetBoosterText(int type);

// Shared by the start and goals popups: the goal icons of a level with their amounts.
class GoalListPopup : public Popup {
 public:
  std::vector<Sprite> ColorBubbleSprites;        // by ColorBubbleType
  std::vector<Sprite> CollectableBubbleSprites;  // by CollectableBubbleType
  Sprite LeafSprite;
  ObjRef goalGroup;
  std::function<GoalItem&(World&, Transform*)> goalTemplate;

 protected:
  // One entry per goal; a random-colour goal shows the colour at its place in `colours`.
  void ShowGoals(const LevelInfo& level, const std::vector<ColorBubbleType>& colours);
};

// One booster of the start popup: its icon, how many the player owns, a tick when chosen and a
// lock when the level does not offer it.
class StartBoosterToggle : public Component {
 public:
  Ref<Image> icon;
  Ref<Text> count;
  ObjRef chosenMark, lockedMark;
  bool choosable = false;
  bool isChosen = false;
  void SetChosen(bool chosen);
};

class StartGamePopup : public GoalListPopup {
 public:
  Ref<Text> levelText, numBubblesText;
  Sprite enabledStarSprite;
  Ref<Image> star1Image, star2Image, star3Image;
  ObjRef playButton;
  int numLevel = 0;
  // By PurchasableBoosterBubbleType. A booster can be chosen when the level offers it and the
  // player owns one; it leaves the stock only when the level starts (GameScreen::StartLevel).
  std::vector<Ref<StartBoosterToggle>> boosterToggles;

  void LoadLevelData(int levelNum);
  void OnPlayButtonPressed();
  void OnBoosterToggled(int type);
  void OnCloseButtonPressed() { Close(); }
  // The chosen boosters, one bit per PurchasableBoosterBubbleType.
  int chosenBoosters() const { return chosen_; }

 private:
  void ShowBoosters(const LevelInfo& level);
  int chosen_ = 0;
};

class LevelGoalsPopup : public GoalListPopup {
 public:
  void SetGoals(const LevelInfo& levelInfo);
  // Seconds the goals stay up; the game screen's start sequence goes on once they have gone.
  static constexpr float kShowSeconds = 1.5f;

 protected:
  void Start() override;

 private:
  Routine CloseAfterShowing();
};

class BuyBoostersPopup : public Popup {
 public:
  bg::CoinsSystem* coinsSystem = &CoinsSystem::Instance();
  std::vector<Sprite> boosterSprites;
  Ref<Image> boosterImage;
  Ref<Text> boosterNameText, boosterDescriptionText, x1_BoosterPriceText, x3_BoosterPriceText;
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::SuperAim;
  Ref<InGameBoosterButton> boosterButton;

  void Initialize(PurchasableBoosterBubbleType bubbleType, InGameBoosterButton* button);
  void OnBuyButtonPressed(int boosterCount);
  void OnCloseButtonPressed() { Close(); }

 protected:
  void Awake() override;
};

class BoosterTutorialIntroPopup : public Popup {
 public:
  std::vector<Sprite> boosterSprites;
  Ref<Image> boosterImage;
  Ref<Text> boosterNameText, boosterDescriptionText;
  PurchasableBoosterBubbleType boosterBubbleType = PurchasableBoosterBubbleType::SuperAim;  // not used

  void Initialize(int number);
  void OnCloseButtonPressed() { Close(); }

 protected:
  void Awake() override;
};

class TutorialPopup : public Popup {
 public:
  std::vector<ObjRef> tutorials;  // the pages
  void StartTutorial(int number);
  void OnCloseButtonPressed() { Close(); }
  int currentPage() const { return current_; }

 private:
  int current_ = -1;
};

// Shows and hides the game screen's top canvas while a popup is open, when its screen is one.
void ShowTopCanvasWhileOpen(Popup& popup);

}  // namespace bg
