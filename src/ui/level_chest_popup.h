#pragma once
// The map's level chest. ChestHandler sits on the map's chest button: the marker while a chest
// is ready, and a press either opens the chest ("Popups/ChestPopup") or tells at which level it
// opens. In the chest, a tap reveals the prize (and stores it as given, with the chest); the
// claim button shows it flying off and closes the chest.

#include "economy/level_chest.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/ui/graphic.h"
#include "ui/popup.h"

namespace bg {

class AnimatedButton;
class BaseScreen;
class World;

class ChestHandler : public Component {
 public:
  ObjRef indicator;  // the marker on the button
  Ref<Text> notifyText;
  ObjRef notifyBubble;  // the note's bubble, played when the chest is still locked
  Ref<BaseScreen> screen;
  int currentLevel = 0;

  static int NextLevel();
  void CheckIndicator();
  void CheckRewardIsAwailableOrNot();

 protected:
  void Start() override;
  void Update() override;

 private:
  Routine HideNoteLater();
  int64_t shownSecond_ = -1;
  RoutineId noteRoutine_{};
};

class ChestPopup : public Popup {
 public:
  ObjRef chest, chestOpen, boosterSprite, stars, claimGroup, tapHint;
  Ref<Image> boosterImage;
  Ref<Text> coinText;
  Ref<AnimatedButton> claimButton;
  Random random{0xc4e57ULL};
  int currentLevel = 0;
  ChestPrize prize;

  static constexpr float kCloseDelay = 1;

  void OnGiftBoxClicked();
  void OnPriceClaimButtonClicked();
  bool isRevealed() const { return revealed_; }

 protected:
  void Start() override;

 private:
  Routine CloseLater();
  bool revealed_ = false;
};

void RegisterChestPopupTemplate();
// The handler, its marker and its note on the map's chest button.
ChestHandler& AttachChestHandler(World& world, GameObject& button, BaseScreen& screen);

}  // namespace bg
