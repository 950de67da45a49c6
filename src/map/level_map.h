#pragma once
// The level map: pages of level buttons along a winding path, one page shown at a time, with
// the fox marking the current level. The next level to play (the player record's next level,
// 0 counting as 1) is current; lower levels are played and show their stars; higher ones are
// locked. Right after a level was won the fox walks from it to the new current level; then the
// map offers the current level's start popup.

#include <functional>
#include <string>
#include <vector>

#include "map/map_file.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/core/signal.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "ui/ads_popup.h"
#include "ui/base_screen.h"
#include "ui/popup.h"

namespace bg {

// The text for a level that is not in this build.
inline constexpr const char* kComingSoonText = "Coming soon...";
// The text for a map feature whose popup is not in this build yet.
inline constexpr const char* kFeatureComingText = "This is coming in an update.\nStay tuned!";

// The player's next level as the map counts it: 0 (nothing stored) counts as 1.
int MapNextLevel();

class LevelAvatar;

// The screen of the map scene; its object is named "LevelScreen".
class LevelScreen : public BaseScreen {
 public:
  static constexpr const char* kObjectName = "LevelScreen";

  // The active page's scroll view and its content; set by LevelManpHandler before Init.
  Ref<ScrollRect> scrollRect;
  Ref<RectTransform> scrollView;
  TemplateBuilder avatarTemplate;
  ObjRef rateUsButton;
  // The watch-an-ad-for-coins button; given this screen in Init (its alerts open here).
  Ref<RewardedAdButton> getCoinButton;
  int lastLevelOfBuild = 0;
  // This screen as found by its object name: the parent of the popups it opens.
  Ref<BaseScreen> screen;

  // Seconds before the current level's start popup opens on arrival, the fox's wait and walk.
  static constexpr float kLevelPopupDelay = 1.5f;
  static constexpr float kAvatarWait = 0.5f;
  static constexpr float kAvatarWalk = 0.8f;
  // Where the fox stands above a level button (canvas units).
  static constexpr float kAvatarLift = 88;
  // The fade of the map built again after a progress reset.
  static constexpr float kRebuildFadeSeconds = 0.6f;

  // Places the fox (walking when a level was just unlocked) and offers the current level.
  void Init();
  void OpenLevelPopup();
  void CheckForRateUsButton();

  void OnRateUsButtonClicked();
  void OpenAdPopUp();
  void OpenOfferPopup();
  void OnChapterPopupOpen();
  void OnSpinWheelButtonClicked();
  void OnChestButtonClicked();
  void OnSettingsButtonPressed();
  // Builds the map again once no popup is open (the progress changed under it).
  void RebuildWhenClear() { rebuildWhenClear_ = true; }
  // Scrolls the shown page to a level's button (moving down only, as on arrival).
  void ScrollToLevel(int level);

  LevelAvatar* avatar() const { return avatar_.get(); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  Routine LevelPopupDelay(int number);
  // Opens the popup at `path`, or, while this build has none, tells the player it is coming
  // (and logs it once).
  void OpenFeature(const std::string& path, std::function<void(Popup&)> onOpened = {});
  void ScrollToCurrent(RectTransform& button);

  Ref<LevelAvatar> avatar_;
  // The player reset their progress from the settings: once the popups are closed the map is
  // built again, as it now is.
  Connection progressReset_;
  bool rebuildWhenClear_ = false;
};

class LevelButton;

// One map page: its buttons in path order and its level range.
class LevelMap : public Component {
 public:
  std::vector<Ref<LevelButton>> buttons;
  int fistLevelOfMap = 0;
  int lastLevelOfMap = 0;
  Ref<RectTransform> content;
  Ref<ScrollRect> scrollRect;  // the page's scroll view (on this object)

  void SetLevelNumberConfig();
  // Numbers the buttons fistLevelOfMap + i.
  void SetButton();
};

// Chooses the page of the current level, and pages by hand.
class LevelManpHandler : public Component {
 public:
  // The pages, built when first shown (a page of sixty buttons is not built unseen).
  struct PageSlot {
    int firstLevel = 0, lastLevel = 0;
    std::function<LevelMap&()> build;
  };
  std::vector<PageSlot> pages;
  MapLayout layout;  // the chapters and pages of the map file
  std::vector<Ref<LevelMap>> levelMaps;  // same order; empty until built
  Ref<LevelScreen> levelScreen;
  int currentLevelNumber = 0;
  // The paging buttons, shown when there is a page that way.
  ObjRef previousButton, nextButton;

  void ChooseCurrentLevelMap();
  void OnPreviousMapButtonClicked();
  void OnNextMapButtonClicked();
  // Shows the page holding `level`, at that level (a tap on a chapter).
  void ShowPageOfLevel(int level);
  // The page of the current level, or -1.
  int CurrentPage() const;
  // The page shown, or -1.
  int activePage() const { return active_; }
  LevelMap* Page(int index);

 protected:
  void Start() override;

 private:
  // Shows page `index` alone and configures its buttons; with `showTop` the view starts at its
  // top, otherwise at its bottom.
  void ShowPage(int index, bool showTop);
  void ShowPageByHand(int index, bool showTop);
  void UpdatePagingButtons();
  int active_ = -1;
};

enum class LevelButtonState { Current, Played, Locked };

class LevelButton : public Component {
 public:
  int NumLevel = 0;
  Sprite currentButtonSprite, playedButtonSprite, lockedButtonSprite, yellowStarSprite, greyStarSprite;
  Ref<Image> buttonImage;
  Ref<Text> numLevelTextBlue, numLevelTextPink, numLevelTextLocked;
  Ref<Image> star1, star2, star3;
  ObjRef lockIcon;  // shown on a locked button
  ObjRef ring;      // the glow around the current level

  void SetConfigButton();
  void SetLevelNumberText();
  // A locked level shakes (it says it is locked); others open their start popup.
  void OnButtonPressed();
  static constexpr float kShakeDegrees = 9, kShakeSeconds = 0.06f;
  static constexpr int kShakeSwings = 6;

  LevelButtonState state() const { return state_; }
  // Stars shown lit (0 when the stars are hidden).
  int litStars() const { return litStars_; }

 private:
  LevelButtonState state_ = LevelButtonState::Locked;
  int litStars_ = 0;
};

class LevelAvatar : public Component {
 public:
  bool floating = false;
  float runningTime = 0;
  // How far the bob lifts the fox (canvas units).
  static constexpr float kBobHeight = 6;

  void StartFloatingAnimation();

 protected:
  void Update() override;

 private:
  double floatStart_ = 0;
  float restY_ = 0;
};

class ChapterItem : public Component {
 public:
  ObjRef blackOverlay;
  Ref<Text> ChapterName, LevelNumber;
  int chapterStartLevelNumber = 0;
};

// The chapter popup ("Popups/ChapterPopup"): every chapter, the ones not reached darkened.
class ChapterHandler : public Popup {
 public:
  std::vector<Ref<ChapterItem>> chapterItems;
  std::vector<std::string> ChapterNames, LevelNumbers;

  void OnCloseButtonPressed() { Close(); }
  // Closes the popup and shows the page of chapter `index`, at its first level.
  void OnChapterPressed(int index);
  void SetDataString();

 protected:
  void Start() override;
};

// Shows its object only once the player's next level is beyond openAtLevelNumber.
class ButtonOpenatLevelChecker : public Component {
 public:
  int openAtLevelNumber = 0;

 protected:
  void Start() override;
};

// A test tool on the map (debug builds): a typed number becomes the player's next level, and
// the map shows it.
class SetLevelNumber : public Component {
 public:
  Ref<Text> inputField;
  std::string number;
  int levelNumber = 0;

  void SetLevelNumber_();
  // The tool's own keys: a digit, or backspace (-1).
  void Type(int digit);
};

}  // namespace bg
