/*
 * Fills and drives the popups around a level: the goal lists, the star and booster display before
 * play, the booster shop and the tutorial pages. The start popup shuffles the level's colours and
 * leaves their order in Preferences; the goals popup reads that order back and erases it, so the
 * start popup has to load the level first for random-colour goals to show their colours. The
 * chosen boosters travel the same way, as a bit mask stored beside the level number when play is
 * pressed. The shop and the booster introduction also tie the game screen's top canvas to their
 * open and close events.
 */
#include "ui/level_popups.h"

#include "economy/booster_stock.h"
#include "economy/lives_system.h"
#include "level/file_utils.h"
#include "level/level_info.h"
#include "level/list_shuffle.h"
#include "level/preference_keys.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "ui/buy_coins_popup.h"
#include "ui/buy_lives_popup.h"
#include "ui/game_screen.h"
#include "ui/level_widgets.h"
#include "ui/sound_player.h"
#include "ui/transition.h"

namespace bg {

namespace PK = PreferenceKeys;

// The table is static, so the returned pointer stays valid. A number outside 0 to 4 gives null,
// which the popups below test before they read a text.
const BoosterText* GetBoosterText(int type) {
  static constexpr BoosterText kTexts[] = {
      {"Super aim", "Lengthens your shooting line"},
      {"Rainbow bubble", "Matches with any bubble"},
      {"Horizontal bomb", "Destroys the entire row touched"},
      {"Circle bomb", "Destroys the circle around the touched row"},
      {"Color bomb", "Destroy the entire game bubble of same color"},
  };
  if (type < 0 || type > 4) return nullptr;
  return &kTexts[type];
}

void ShowTopCanvasWhileOpen(Popup& popup) {
  Ref<Popup> self(popup);
  // The parent screen is looked up when the event fires, so it need not be set when the listeners
  // are added. With a parent that is not a GameScreen the listener does nothing.
  popup.OnOpen.AddListener([self] {
    if (Popup* p = self.get()) {
      if (auto* screen = dynamic_cast<GameScreen*>(p->ParentScreen.get())) screen->OpenTopCanvas();
    }
  });
  popup.OnClose.AddListener([self] {
    if (Popup* p = self.get()) {
      if (auto* screen = dynamic_cast<GameScreen*>(p->ParentScreen.get())) screen->CloseTopCanvas();
    }
  });
}

// --- goal lists

static const Sprite* At(const std::vector<Sprite>& sprites, int index) {
  // A missing picture gives null instead of a read past the vector. ShowGoals turns that into an
  // empty Sprite and still shows the amount.
  if (index < 0 || static_cast<size_t>(index) >= sprites.size()) return nullptr;
  return &sprites[static_cast<size_t>(index)];
}

// Entries are only added, never cleared, so call this once per popup: a second call would list the
// goals twice.
void GoalListPopup::ShowGoals(const LevelInfo& level, const std::vector<ColorBubbleType>& colours) {
  GameObject* group = goalGroup.get();
  if (!group || !goalTemplate) return;
  for (const auto& goal : level.Goals) {
    GoalItem& item = goalTemplate(world(), &group->transform());
    const Sprite* sprite = nullptr;
    int amount = 0;
    if (auto* g = dynamic_cast<const CollectBubblesGoal*>(goal.get())) {
      sprite = At(ColorBubbleSprites, ToIndex(g->Type));
      amount = g->Amount;
    } else if (auto* r = dynamic_cast<const CollectRandomBubblesGoal*>(goal.get())) {
      // The type of a random-colour goal is a place in the list, not a colour. If `colours` holds
      // the indices 3, 0, 2, a type of index 1 shows ColorBubbleSprites[0]. A place past the end
      // leaves the entry without a picture.
      const size_t at = static_cast<size_t>(ToIndex(r->Type));
      if (at < colours.size()) sprite = At(ColorBubbleSprites, ToIndex(colours[at]));
      amount = r->Amount;
    } else if (auto* c = dynamic_cast<const CollectCollectablesGoal*>(goal.get())) {
      sprite = At(CollectableBubbleSprites, ToIndex(c->Type));
      amount = c->Amount;
    } else if (auto* l = dynamic_cast<const CollectLeavesGoal*>(goal.get())) {
      sprite = &LeafSprite;
      amount = l->Amount;
    } else {
      continue;  // an unknown kind of goal: the entry stays empty
    }
    item.Initialize(sprite ? *sprite : Sprite{}, amount);
  }
}

// --- start popup

void StartGamePopup::LoadLevelData(int levelNum) {
  numLevel = levelNum;
  std::unique_ptr<LevelInfo> level = FileUtils::LoadLevel(levelNum);
  if (!level) return;
  if (Text* t = levelText.get()) t->text = "Level " + std::to_string(levelNum);
  if (Text* t = numBubblesText.get()) t->text = std::to_string(level->NumBubbles);
  const int stars = Preferences::GetInt(PK::LevelStarsKey(levelNum), 0);
  Image* images[] = {star1Image.get(), star2Image.get(), star3Image.get()};
  // A stored value other than 1, 2 or 3 lights no star, which also keeps the loop inside the three
  // images.
  const int lit = stars == 3 ? 3 : stars == 2 ? 2 : stars == 1 ? 1 : 0;
  for (int i = 0; i < lit; ++i) {
    if (images[i] && enabledStarSprite) images[i]->sprite = enabledStarSprite;
  }
  // The level's random colour order is drawn here, so the goal icons match the level.
  std::vector<ColorBubbleType> colours = level->AvailableColors;
  ListShuffle::Shuffle(colours);
  // One key per place plus the count: four colours give a count of 4 and the keys for places 0 to
  // 3. LevelGoalsPopup::SetGoals relies on this layout.
  Preferences::SetInt(PK::NumAvailableColors, static_cast<int>(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) {
    Preferences::SetInt(PK::AvailableColorKey(static_cast<int>(i)), ToIndex(colours[i]));
  }
  // Must follow the shuffle, since goals are resolved by place: the unshuffled list could show
  // another colour than the one stored.
  ShowGoals(*level, colours);
  ShowBoosters(*level);
}

// Clears any earlier choice and sets each toggle by its place in the list, which is the booster's
// type. An offered booster with none owned shows "0" and no lock, but is dimmed and cannot be
// chosen; one not offered shows the lock and no count.
void StartGamePopup::ShowBoosters(const LevelInfo& level) {
  chosen_ = 0;
  for (size_t i = 0; i < boosterToggles.size(); ++i) {
    StartBoosterToggle* toggle = boosterToggles[i].get();
    if (!toggle) continue;
    const auto type = static_cast<PurchasableBoosterBubbleType>(i);
    const bool offered = level.IsBoosterAvailable(type);
    const int owned = GetBoosterStock(type);
    toggle->choosable = offered && owned >= 1;
    if (Text* t = toggle->count.get()) {
      t->text = std::to_string(owned);
      t->gameObject().SetActive(offered);
    }
    if (GameObject* o = toggle->lockedMark.get()) o->SetActive(!offered);
    if (Image* icon = toggle->icon.get()) icon->color.a = toggle->choosable ? 1.f : 0.45f;
    toggle->SetChosen(false);
  }
}

void StartGamePopup::OnBoosterToggled(int type) {
  if (type < 0 || static_cast<size_t>(type) >= boosterToggles.size() || hasActed()) return;
  StartBoosterToggle* toggle = boosterToggles[static_cast<size_t>(type)].get();
  if (!toggle || !toggle->choosable) return;
  const int bit = 1 << type;
  if (chosen_ & bit) {
    chosen_ &= ~bit;
  } else {
    // A shot carries one booster bubble: a second bubble booster takes the first one's place.
    if (type != ToIndex(PurchasableBoosterBubbleType::SuperAim)) {
      // Keeps at most the Super aim bit before the new one is added. With Super aim as bit 0, a
      // mask of 00011 and a press on type 3 becomes 00001 here and 01001 below.
      chosen_ &= 1 << ToIndex(PurchasableBoosterBubbleType::SuperAim);
    }
    chosen_ |= bit;
  }
  // All toggles are refreshed, because the press may also have dropped another booster.
  for (size_t i = 0; i < boosterToggles.size(); ++i) {
    if (StartBoosterToggle* t = boosterToggles[i].get()) t->SetChosen((chosen_ & (1 << i)) != 0);
  }
}

void StartBoosterToggle::SetChosen(bool chosen) {
  isChosen = chosen;
  if (GameObject* o = chosenMark.get()) o->SetActive(chosen);
}

void StartGamePopup::OnPlayButtonPressed() {
  // Lives are checked before TakeAction, so a press without a life does not use up the popup's
  // action and can be repeated later.
  if (LivesSystem::Lives() >= 1) {
    if (!TakeAction()) return;
    // The level and the boosters chosen for it go together: the game scene takes both.
    PreferenceBatch choice;
    choice.SetInt(PK::LastSelectedLevel, numLevel);
    // With nothing chosen the key is deleted, or a mask left from an earlier start would be
    // applied to this level.
    if (chosen_) choice.SetInt(PK::StartBoosters, chosen_);
    else choice.DeleteKey(PK::StartBoosters);
    Preferences::Commit(choice);
    if (auto* t = gameObject().GetComponent<ScreenTransition>()) t->PerformTransition();
    return;
  }
  // No life left: the shop opens on the map's screen and this popup is not closed.
  GameObject* levelScreen = world().Find("LevelScreen");
  if (auto* screen = levelScreen ? levelScreen->GetComponent<BaseScreen>() : nullptr) {
    screen->OpenPopup("Popups/BuyLivesPopup");
  }
}

// --- goals popup

void LevelGoalsPopup::SetGoals(const LevelInfo& levelInfo) {
  const int count = Preferences::GetInt(PK::NumAvailableColors, 0);
  std::vector<ColorBubbleType> colours;
  for (int i = 0; i < count; ++i) {
    colours.push_back(static_cast<ColorBubbleType>(Preferences::GetInt(PK::AvailableColorKey(i), 0)));
  }
  // Erased once read, so this order cannot reach a later level. A second call would find a count
  // of 0 and leave random-colour goals without a picture.
  Preferences::DeleteKey(PK::NumAvailableColors);
  for (int i = 0; i < count; ++i) Preferences::DeleteKey(PK::AvailableColorKey(i));
  ShowGoals(levelInfo, colours);
}

void LevelGoalsPopup::Start() {
  Popup::Start();
  StartRoutine(CloseAfterShowing());
}

Routine LevelGoalsPopup::CloseAfterShowing() {
  co_await Wait(kShowSeconds);
  Close();
}

// --- booster shop

void BuyBoostersPopup::Awake() {
  Popup::Awake();
  ShowTopCanvasWhileOpen(*this);
}

// The two prices are for one and for three boosters. `button` may be null, as when the bar's
// button has gone by the time the offer reopens; the purchase then skips the amount update.
void BuyBoostersPopup::Initialize(PurchasableBoosterBubbleType bubbleType, InGameBoosterButton* button) {
  boosterBubbleType = bubbleType;
  boosterButton = Ref<InGameBoosterButton>(button);
  const int index = ToIndex(bubbleType);
  if (Image* image = boosterImage.get(); image && index >= 0 && static_cast<size_t>(index) < boosterSprites.size()) {
    image->sprite = boosterSprites[static_cast<size_t>(index)];
    image->SetNativeSize();
  }
  const BoosterText* text = GetBoosterText(index);
  if (!text) return;
  if (Text* t = boosterNameText.get()) t->text = text->name;
  if (Text* t = boosterDescriptionText.get()) t->text = text->description;
  if (Text* t = x1_BoosterPriceText.get()) t->text = std::to_string(BoosterShop::GetBoosterCost(bubbleType, 1));
  if (Text* t = x3_BoosterPriceText.get()) t->text = std::to_string(BoosterShop::GetBoosterCost(bubbleType, 3));
}

void BuyBoostersPopup::OnBuyButtonPressed(int boosterCount) {
  if (!TakeAction()) return;
  // The parent is copied before Close and used after it. The booster type, coin system and button
  // are still read from this popup afterwards, so Close must not destroy it on the spot.
  Ref<BaseScreen> parent = ParentScreen;
  Close();
  auto* screen = dynamic_cast<GameScreen*>(parent.get());
  if (!screen) return;
  switch (BoosterShop::Buy(boosterBubbleType, boosterCount, *coinsSystem)) {
    case BoosterShop::Result::Bought:
      SoundPlayer::PlaySoundFx("CoinsPopButton");
      if (InGameBoosterButton* button = boosterButton.get()) button->UpdateAmount(GetBoosterStock(boosterBubbleType));
      return;
    case BoosterShop::Result::NotEnoughCoins: {
      // The coin shop first; whenever it closes, the booster offer comes back.
      const auto type = boosterBubbleType;
      Ref<InGameBoosterButton> button = boosterButton;
      // These callbacks run after this popup has closed, so they carry the type and Refs by value
      // and do not capture `this`.
      screen->OpenPopup<BuyCoinsPopup>("Popups/BuyCoinsPopup", [parent, type, button](BuyCoinsPopup& shop) {
        shop.OnClose.AddListener([parent, type, button] {
          if (BaseScreen* s = parent.get()) {
            s->OpenPopup<BuyBoostersPopup>("Popups/BuyBoostersPopup",
                                           [type, button](BuyBoostersPopup& p) { p.Initialize(type, button.get()); });
          }
        });
      });
      return;
    }
    case BoosterShop::Result::Refused:
      return;  // nothing was charged
  }
}

// --- booster introduction and tutorial

void BoosterTutorialIntroPopup::Awake() {
  Popup::Awake();
  ShowTopCanvasWhileOpen(*this);
}

void BoosterTutorialIntroPopup::Initialize(int number) {
  if (Image* image = boosterImage.get(); image && number >= 0 && static_cast<size_t>(number) < boosterSprites.size()) {
    image->sprite = boosterSprites[static_cast<size_t>(number)];
    image->SetNativeSize();
  }
  if (const BoosterText* text = GetBoosterText(number)) {
    if (Text* t = boosterNameText.get()) t->text = text->name;
    if (Text* t = boosterDescriptionText.get()) t->text = text->description;
  }
}

// A number without a page hides every page, yet currentPage() still reports that number.
void TutorialPopup::StartTutorial(int number) {
  current_ = number;
  for (size_t i = 0; i < tutorials.size(); ++i) {
    if (GameObject* page = tutorials[i].get()) page->SetActive(static_cast<int>(i) == number);
  }
}

}  // namespace bg
