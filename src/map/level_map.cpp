/*
 * Runs the level map, from choosing a page to starting a level. The page handler finds the page
 * that holds the player's next level, shows it, passes its scroll view to the level screen and
 * then calls Init, which places the avatar, scrolls to the level and offers it in a popup. That
 * order matters, because Init works on the references the page has just handed over. Buttons,
 * chapters and the avatar all measure progress by MapNextLevel. When progress is reset the scene
 * is loaded again rather than patched.
 */
#include "map/level_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "account/data_manager.h"
#include "economy/lives_system.h"
#include "economy/reward_system.h"
#include "level/file_utils.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/render/animation.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "ui/alert_popup.h"
#include "ui/level_popups.h"
#include "ui/transition.h"
#include "ui/ui_kit.h"

namespace bg {

namespace PK = PreferenceKeys;

namespace {

constexpr const char* kStartGamePopup = "Popups/StartGamePopup";
constexpr const char* kAlertPopup = "Popups/AlertPopup";
constexpr const char* kBuyLivesPopup = "Popups/BuyLivesPopup";

// Gives null when the scene has no such object or it carries no screen, so callers check before
// use.
BaseScreen* LevelScreenOf(World& world) {
  GameObject* o = world.Find(LevelScreen::kObjectName);
  return o ? o->GetComponent<BaseScreen>() : nullptr;
}

// The text is copied into the callback, which may run after this call has returned if the popup
// still has to load.
void Alert(BaseScreen& screen, const std::string& text) {
  screen.OpenPopup<AlertPopup>(kAlertPopup, [text](AlertPopup& alert) { alert.SetText(text); });
}

// The centre of a UI object in canvas units.
Vec2 CanvasCentre(const RectTransform& rect) {
  // Corners 0 and 2 are opposite, so their mean is the centre even of a turned rectangle.
  Vec2 c[4];
  rect.GetCanvasCorners(c);
  return (c[0] + c[2]) * 0.5f;
}

// An empty reference is passed over, which lets a scene leave out optional parts.
void SetActive(const ObjRef& ref, bool active) {
  if (GameObject* o = ref.get()) o->SetActive(active);
}
template <class T>
void SetActive(const Ref<T>& ref, bool active) {
  if (T* t = ref.get()) t->gameObject().SetActive(active);
}

}  // namespace

// Without a data manager the map behaves as for a new player, and a stored value below 1 also
// counts as level 1.
int MapNextLevel() {
  const int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
  return next < 1 ? 1 : next;
}

// --- LevelScreen

void LevelScreen::Awake() {
  screen = Ref<BaseScreen>(LevelScreenOf(world()));
  // Rewards earned on the map tell the player here.
  if (RewardSystem* rewards = RewardSystem::Instance) rewards->SetLevelScreenReference();
}

void LevelScreen::Start() {
  BaseScreen::Start();
  CheckForRateUsButton();
  if (DataManager::Instance) {
    // The signal only raises a flag. Update does the loading, since the reset can arrive while a
    // popup is still open.
    progressReset_ = DataManager::Instance->ProgressWasReset.Connect([this] { rebuildWhenClear_ = true; });
  }
}

void LevelScreen::Update() {
  BaseScreen::Update();
  // The request is kept, not dropped, while a popup is open or loading or a transition runs; it is
  // looked at again on the next update.
  if (!rebuildWhenClear_ || popupCount() > 0 || loadingCount() > 0 || Transition::IsRunning()) return;
  // Cleared before the load, so one request starts one transition.
  rebuildWhenClear_ = false;
  Transition::LoadLevel(world(), world().sceneName(), kRebuildFadeSeconds, Color::Black());
}

void LevelScreen::CheckForRateUsButton() {
  SetActive(rateUsButton, Preferences::GetInt(PK::RateUsSuccess, 0) != 1);
}

// Works from the page's bottom position and never moves the content up, so show the page with
// showTop false before calling it.
void LevelScreen::ScrollToCurrent(RectTransform& button) {
  ScrollRect* view = scrollRect.get();
  RectTransform* content = scrollView.get();
  if (!view || !content) return;
  // The content position that puts the button in the middle of the view; the map only ever
  // moves down to it from where the page starts (its bottom, level one's end).
  const float middle = CanvasCentre(RectTransform::Of(view->gameObject())).y;
  // With the content at 0, the view's middle at 400 and the button at 900, the target is -500 and
  // the content moves there. A button at 300 gives 100, which is not below 0, so the page stays at
  // its bottom.
  const float target = content->anchoredPosition.y + (middle - CanvasCentre(button).y);
  if (content->anchoredPosition.y > target) content->anchoredPosition.y = target;
  view->ClampContent();
}

// Needs scrollRect and scrollView, which ShowPage fills in. It may run again: the avatar of the
// earlier run is destroyed first.
void LevelScreen::Init() {
  ScrollRect* view = scrollRect.get();
  RectTransform* content = scrollView.get();
  if (!Wired(view, "LevelScreen.scrollRect") || !Wired(content, "LevelScreen.scrollView")) return;
  if (!Wired(static_cast<bool>(avatarTemplate), "LevelScreen.avatarTemplate")) return;
  // Dragging is locked here and released in `arrive`, so each path below has to end there.
  view->vertical = false;

  if (LevelAvatar* old = avatar_.get()) world().Destroy(old->gameObject());
  GameObject& avatarObject = avatarTemplate(world(), &content->gameObject().transform());
  LevelAvatar* avatar = avatarObject.GetComponent<LevelAvatar>();
  if (!avatar) avatar = &avatarObject.AddComponent<LevelAvatar>();
  avatar_ = Ref<LevelAvatar>(avatar);

  const int next = MapNextLevel();
  const int lastSelected = Preferences::GetInt(PK::LastSelectedLevel, 0);
  LevelButton* current = nullptr;
  LevelButton* from = nullptr;
  LevelButton* last = nullptr;
  // One pass finds the next level's button, the last selected level's button and the page's last
  // button. The last one stands in when the next level is not on this page, as for a player who
  // has finished the build.
  for (GameObject* child : content->gameObject().children()) {
    auto* button = child->GetComponent<LevelButton>();
    if (!button) continue;
    last = button;
    if (!current && button->NumLevel == next) current = button;
    if (!from && button->NumLevel == lastSelected) from = button;
  }
  if (!current) current = last;

  auto& avatarRect = RectTransform::Of(avatarObject);
  Ref<ScrollRect> viewRef(*view);
  Ref<LevelAvatar> avatarRef(*avatar);
  // Holds references that are checked on use, because after a walk this runs seconds later, when
  // the page or avatar may be gone.
  auto arrive = [viewRef, avatarRef] {
    if (LevelAvatar* a = avatarRef.get()) a->StartFloatingAnimation();
    if (ScrollRect* v = viewRef.get()) v->vertical = true;
  };
  // A page without any level button: there is nowhere to stand, so the avatar is hidden, but
  // scrolling is still released.
  if (!current) {
    avatarObject.SetActive(false);
    arrive();
  } else {
    auto& currentRect = RectTransform::Of(current->gameObject());
    ScrollToCurrent(currentRect);
    const Vec2 target = currentRect.anchoredPosition + Vec2{0, kAvatarLift};
    // Both positions are now measured from the same anchor; with different anchors the button's
    // coordinates would put the avatar somewhere else.
    avatarRect.anchorMin = avatarRect.anchorMax = currentRect.anchorMin;
    // The walk needs a newly unlocked level and a starting button on this same page. If the last
    // selected level lies on another page, the avatar appears at its target directly.
    if (Preferences::GetInt(PK::UnlockedNextLevel, 0) == 1 && from) {
      avatarRect.anchoredPosition = RectTransform::Of(from->gameObject()).anchoredPosition + Vec2{0, kAvatarLift};
      RectTransform* r = &avatarRect;
      Tweens& tweens = Tweens::Of(world());
      // `arrive` comes last because floating records the resting height. Started during the walk,
      // it would take a height on the way and then fight the tween over y.
      tweens.NewSequence(avatarObject)
          .AppendInterval(kAvatarWait)
          .Append(tweens.To(avatarObject, [r] { return r->anchoredPosition; }, [r](Vec2 v) { r->anchoredPosition = v; },
                            target, kAvatarWalk))
          .AppendCallback(arrive);
    } else {
      avatarRect.anchoredPosition = target;
      arrive();
    }
  }
  if (RewardedAdButton* coins = getCoinButton.get()) coins->GetRef(this);
  OpenLevelPopup();
}

void LevelScreen::OpenLevelPopup() {
  const int next = MapNextLevel();
  if (next % 10 == 0) return;  // a chapter's last level: the player picks it on the map
  // With 55 levels in the build, a next level of 55 is offered and 56 brings the alert.
  if (lastLevelOfBuild >= next) {
    StartRoutine(LevelPopupDelay(next));
  } else if (BaseScreen* s = screen.get()) {
    Alert(*s, kComingSoonText);
  }
}

Routine LevelScreen::LevelPopupDelay(int number) {
  co_await Wait(kLevelPopupDelay);
  // Looked up after the wait, since the screen may have gone meanwhile. The player may also have
  // tapped the button during the delay, and then the popup is not opened twice.
  BaseScreen* s = screen.get();
  if (!s || s->IsOpenOrLoading(kStartGamePopup)) co_return;
  s->OpenPopup<StartGamePopup>(kStartGamePopup, [number](StartGamePopup& popup) { popup.LoadLevelData(number); });
}

// Does nothing while the same popup is open or loading. A path without a template shows an alert
// on each click but logs only once per run.
void LevelScreen::OpenFeature(const std::string& path, std::function<void(Popup&)> onOpened) {
  BaseScreen* s = screen.get();
  if (!s || s->IsOpenOrLoading(path)) return;
  if (Resources::HasTemplate(path)) {
    s->OpenPopup(path, std::move(onOpened));
    return;
  }
  static std::set<std::string> told;
  if (told.insert(path).second) Log::Warning("the map's " + path + " is not in this build yet");
  Alert(*s, kFeatureComingText);
}

void LevelScreen::OnRateUsButtonClicked() {
  Reported.Emit({ScreenReport::What::RateUsOpened});
  if (Preferences::GetInt(PK::RateUsSuccess, 0) == 1) return;
  // The button goes as soon as the rating is recorded (it is, before the popup closes).
  OpenFeature("Popups/RateUsPopup", [self = Ref<LevelScreen>(this)](Popup& popup) {
    // Runs when the popup closes, and checks that this screen still exists by then.
    popup.OnClose.AddListener([self] {
      if (LevelScreen* s = self.get()) s->CheckForRateUsButton();
    });
  });
}
void LevelScreen::OpenAdPopUp() { OpenFeature("Popups/AdsPopup"); }
void LevelScreen::OpenOfferPopup() { OpenFeature("Popups/OfferPopup"); }
void LevelScreen::OnChapterPopupOpen() { OpenFeature("Popups/ChapterPopup"); }
void LevelScreen::OnSpinWheelButtonClicked() { OpenFeature("Popups/SpinWheelPopup"); }
void LevelScreen::OnChestButtonClicked() { OpenFeature("Popups/ChestPopup"); }
void LevelScreen::OnSettingsButtonPressed() { OpenFeature("Popups/SettingsPopup"); }

// Searches only the page now shown; a level from another page leaves the scroll position alone.
void LevelScreen::ScrollToLevel(int level) {
  RectTransform* content = scrollView.get();
  if (!content) return;
  for (GameObject* child : content->gameObject().children()) {
    if (auto* button = child->GetComponent<LevelButton>(); button && button->NumLevel == level) {
      ScrollToCurrent(RectTransform::Of(*child));
      return;
    }
  }
}

// --- pages

void LevelMap::SetLevelNumberConfig() {
  // Runs each time a page is shown, so states and stars follow the stored progress.
  for (const Ref<LevelButton>& b : buttons) {
    if (LevelButton* button = b.get()) {
      button->SetConfigButton();
      button->SetLevelNumberText();
    }
  }
}

void LevelMap::SetButton() {
  // A page starting at 21 gives its first button 21 and its fifth 25. An empty entry still uses up
  // its number, so the rest keep theirs. Numbers must be set before SetLevelNumberConfig, which
  // reads them.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (LevelButton* button = buttons[i].get()) button->NumLevel = fistLevelOfMap + static_cast<int>(i);
  }
}

void LevelManpHandler::Start() {
  currentLevelNumber = MapNextLevel();
  ChooseCurrentLevelMap();
}

// Builds a page the first time it is asked for and keeps it for later visits. An index out of
// range, or a page without a builder, gives null.
LevelMap* LevelManpHandler::Page(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages.size()) return nullptr;
  // Resized before the reference to the slot is taken, as growing the vector would leave that
  // reference dangling.
  if (levelMaps.size() < pages.size()) levelMaps.resize(pages.size());
  Ref<LevelMap>& slot = levelMaps[static_cast<size_t>(index)];
  if (!slot && pages[static_cast<size_t>(index)].build) slot = Ref<LevelMap>(pages[static_cast<size_t>(index)].build());
  return slot.get();
}

void LevelManpHandler::ShowPage(int index, bool showTop) {
  // Only pages already built are touched, so hiding builds nothing. An index of -1 hides them all.
  for (size_t i = 0; i < levelMaps.size(); ++i) {
    if (static_cast<int>(i) != index) SetActive(levelMaps[i], false);
  }
  LevelMap* page = Page(index);
  active_ = page ? index : -1;
  if (page) {
    page->gameObject().SetActive(true);
    page->SetLevelNumberConfig();
    if (LevelScreen* screen = levelScreen.get()) {
      // From here on the level screen scrolls this page; without the hand-over it would go on
      // moving the hidden one.
      screen->scrollRect = page->scrollRect;
      screen->scrollView = page->content;
    }
    if (ScrollRect* view = page->scrollRect.get()) view->SetVerticalNormalizedPosition(showTop ? 1.f : 0.f);
  }
  UpdatePagingButtons();
}

void LevelManpHandler::ChooseCurrentLevelMap() {
  // A player past the last level of the build (every level won, or progress from a larger
  // build) sees the page of the last level.
  int level = currentLevelNumber;
  if (LevelScreen* screen = levelScreen.get(); screen && screen->lastLevelOfBuild > 0) {
    level = std::min(level, screen->lastLevelOfBuild);
  }
  int chosen = -1;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (level >= pages[i].firstLevel && level <= pages[i].lastLevel) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  // Shown from the bottom, because ScrollToCurrent can only move on from there.
  ShowPage(chosen, false);
  if (chosen < 0) return;  // no page holds the level: nothing is shown and nothing opens
  if (LevelScreen* screen = levelScreen.get()) screen->Init();
}

// Makes the same choice as ChooseCurrentLevelMap, and the two must stay alike: otherwise paging by
// hand would take a different page for the player's own.
int LevelManpHandler::CurrentPage() const {
  int level = currentLevelNumber;
  if (LevelScreen* screen = levelScreen.get(); screen && screen->lastLevelOfBuild > 0) {
    level = std::min(level, screen->lastLevelOfBuild);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (level >= pages[i].firstLevel && level <= pages[i].lastLevel) return static_cast<int>(i);
  }
  return -1;
}

void LevelManpHandler::ShowPageByHand(int index, bool showTop) {
  // The page of the current level opens at the current level, wherever the player came from.
  const bool current = index == CurrentPage();
  ShowPage(index, current ? false : showTop);
  if (current) {
    if (LevelScreen* screen = levelScreen.get()) {
      // A player at level 101 on a page that ends at 100 is taken to 100, as no button carries
      // 101.
      screen->ScrollToLevel(std::min(currentLevelNumber, pages[static_cast<size_t>(index)].lastLevel));
    }
  }
  // Init runs only for the page chosen at the start, so pages reached by hand have their scrolling
  // released here.
  if (LevelMap* page = Page(index); page && page->scrollRect) page->scrollRect->vertical = true;
}

// If no page holds the level, the page on show stays as it is.
void LevelManpHandler::ShowPageOfLevel(int level) {
  for (size_t i = 0; i < pages.size(); ++i) {
    if (level >= pages[i].firstLevel && level <= pages[i].lastLevel) {
      ShowPage(static_cast<int>(i), false);
      if (LevelScreen* screen = levelScreen.get()) screen->ScrollToLevel(level);
      if (LevelMap* page = Page(static_cast<int>(i)); page && page->scrollRect) page->scrollRect->vertical = true;
      return;
    }
  }
}

void LevelManpHandler::OnPreviousMapButtonClicked() {
  // With no page shown, going back leads to the last one: index 4 of five pages. From the first
  // page the result is -1 and nothing happens.
  const int index = active_ < 0 ? static_cast<int>(pages.size()) - 1 : active_ - 1;
  if (index < 0) return;
  // Going back opens the earlier page at its top and going on opens the next at its bottom, so the
  // path continues where it left off.
  ShowPageByHand(index, true);
}

void LevelManpHandler::OnNextMapButtonClicked() {
  // With no page shown active_ is -1, so this opens page 0.
  const int index = active_ + 1;
  if (static_cast<size_t>(index) >= pages.size()) return;
  ShowPageByHand(index, false);
}

void LevelManpHandler::UpdatePagingButtons() {
  const int n = static_cast<int>(pages.size());
  SetActive(previousButton, n > 0 && (active_ < 0 || active_ > 0));
  SetActive(nextButton, n > 0 && active_ + 1 < n);
}

// --- buttons

void LevelButton::SetConfigButton() {
  // Progress alone decides the state: with 12 as the next level, 11 is played, 12 current and 13
  // locked.
  const int next = MapNextLevel();
  Image* image = buttonImage.get();
  Image* stars[] = {star1.get(), star2.get(), star3.get()};
  auto showStars = [&](bool show) {
    for (Image* s : stars) {
      if (s) s->gameObject().SetActive(show);
    }
  };
  if (NumLevel == next) {
    state_ = LevelButtonState::Current;
    if (image) image->sprite = currentButtonSprite;
    showStars(false);
    SetActive(numLevelTextBlue, false);
    SetActive(numLevelTextPink, true);
  } else if (NumLevel > next) {
    state_ = LevelButtonState::Locked;
    if (image) image->sprite = lockedButtonSprite;
    SetActive(numLevelTextBlue, false);
    SetActive(numLevelTextPink, false);
    showStars(false);
  } else {
    state_ = LevelButtonState::Played;
    if (image) image->sprite = playedButtonSprite;
    SetActive(numLevelTextPink, false);
    SetActive(numLevelTextBlue, true);
    showStars(true);
    const int stored = Preferences::GetInt(PK::LevelStarsKey(NumLevel), 0);
    const int lit = stored == 2 ? 2 : stored == 1 ? 1 : 3;  // 3, or nothing stored: all three
    for (int i = 0; i < 3; ++i) {
      const Sprite& sprite = i < lit ? yellowStarSprite : greyStarSprite;
      // Without a sprite set, the star keeps the picture it has.
      if (stars[i] && sprite) stars[i]->sprite = sprite;
    }
    litStars_ = lit;
  }
  // Clears the count left over if this button was shown as played before.
  if (state_ != LevelButtonState::Played) litStars_ = 0;
  SetActive(numLevelTextLocked, state_ == LevelButtonState::Locked);
  SetActive(lockIcon, state_ == LevelButtonState::Locked);
  SetActive(ring, state_ == LevelButtonState::Current);
}

// All three labels get the number, so whichever one the state shows is right.
void LevelButton::SetLevelNumberText() {
  const std::string text = std::to_string(NumLevel);
  if (Text* t = numLevelTextBlue.get()) t->text = text;
  if (Text* t = numLevelTextPink.get()) t->text = text;
  if (Text* t = numLevelTextLocked.get()) t->text = text;
}

void LevelButton::OnButtonPressed() {
  if (state_ == LevelButtonState::Locked) {
    // It says so: a quick shake, back to rest.
    GameObject& o = gameObject();
    // Ends a shake still running, so quick taps do not pile up tweens on one button. The new shake
    // sets its own starting angle, and its completion brings the button upright.
    Tweens::Kill(o);
    o.transform().localRotation = -kShakeDegrees;
    Tweens::Of(world())
        .LocalRotate(o, kShakeDegrees, kShakeSeconds)
        .SetLoops(kShakeSwings, LoopType::Yoyo)
        .SetEase(Ease::InOutSine)
        .OnComplete([ref = ObjRef(o)] {
          if (GameObject* b = ref.get()) b->transform().localRotation = 0;
        });
    return;
  }
  BaseScreen* screen = LevelScreenOf(world());
  if (!screen) return;
  // One popup at a time from the map's buttons (two taps in one frame open one).
  if (screen->popupCount() > 0 || screen->loadingCount() > 0) return;
  // Lives are checked before the level's file, so a player without lives is offered more even
  // where the level is not in the build.
  if (LivesSystem::Lives() < 1) {
    screen->OpenPopup(kBuyLivesPopup);
  } else if (FileUtils::FileExists(FileUtils::LevelPath(NumLevel))) {
    const int number = NumLevel;
    screen->OpenPopup<StartGamePopup>(kStartGamePopup, [number](StartGamePopup& popup) { popup.LoadLevelData(number); });
  } else {
    Alert(*screen, kComingSoonText);
  }
}

// --- the fox

void LevelAvatar::StartFloatingAnimation() {
  floating = true;
  // The first hop waits for the next beat of the still screen, where the current level's glow
  // pulses too: the fox never jumps to the middle of a hop.
  const double beat = ui::kStillScreenBeat;
  // Rounds up to a whole beat: were the beat 3 s, a time of 7.2 would give 9.
  floatStart_ = std::ceil(world().time.unscaledTime / beat) * beat;
  // Taken as the resting height, so the avatar must already stand at its target.
  restY_ = RectTransform::Of(gameObject()).anchoredPosition.y;
  runningTime = 0;
}

void LevelAvatar::Update() {
  if (!floating) return;
  // A hop above its resting place on the still screen's beat, with the current level's glow,
  // from the clock (not from summed frame times), in the still screen's poses: a hop of a few
  // pixels looks as smooth, and a still map is not redrawn every frame. (The poses fall on the
  // clock's own ticks, like the map's other posed animations, so they change in the same frames.)
  constexpr double kHop = 1.2;  // seconds: up and down once
  const double t = PosedLoopTime(world(), floatStart_, ui::kStillScreenPoses, kHop, ui::kStillScreenBeat - kHop);
  // One hop is a full turn of the cosine: the lift is 0 at the start, twice kBobHeight at 0.6 s
  // and 0 again at 1.2 s, so it joins the rest without a jump.
  runningTime = static_cast<float>(2 * 3.14159265358979 * t / kHop);
  RectTransform::Of(gameObject()).anchoredPosition.y = restY_ + kBobHeight * (1 - std::cos(runningTime));
}

// --- chapters

void ChapterHandler::Start() {
  Popup::Start();
  // A chapter is reached by the player's progress: replaying an old level relocks nothing.
  const int next = MapNextLevel();
  for (const Ref<ChapterItem>& r : chapterItems) {
    // A chapter starting at level 21 stays covered while the next level is 20 and opens at 21.
    if (ChapterItem* item = r.get()) SetActive(item->blackOverlay, next < item->chapterStartLevelNumber);
  }
}

void ChapterHandler::OnChapterPressed(int index) {
  // TakeAction is asked last, so a wrong index does not reach it.
  if (index < 0 || static_cast<size_t>(index) >= chapterItems.size() || !TakeAction()) return;
  const ChapterItem* item = chapterItems[static_cast<size_t>(index)].get();
  // Read before Close, so the item is no longer needed once the popup is closing.
  const int level = item ? item->chapterStartLevelNumber : 0;
  Close();
  if (auto* pages = world().FindComponent<LevelManpHandler>(); pages && level > 0) pages->ShowPageOfLevel(level);
}

void ChapterHandler::SetDataString() {
  // Stops at the shortest of the three lists; items beyond it keep the text they have.
  const size_t n = std::min({chapterItems.size(), ChapterNames.size(), LevelNumbers.size()});
  for (size_t i = 0; i < n; ++i) {
    ChapterItem* item = chapterItems[i].get();
    if (!item) continue;
    if (Text* t = item->ChapterName.get()) t->text = ChapterNames[i];
    if (Text* t = item->LevelNumber.get()) t->text = LevelNumbers[i];
  }
}

// The limit itself still hides the object: with 10 set, it is hidden at level 10 and stays from 11
// on. This is checked once, at the start.
void ButtonOpenatLevelChecker::Start() {
  // The player's progress, not the level last started: a replay of level 1 hides nothing.
  if (MapNextLevel() <= openAtLevelNumber) gameObject().SetActive(false);
}

// --- the test tool

void SetLevelNumber::Type(int digit) {
  // A negative digit acts as backspace. Values above 9, or a fifth digit, change nothing, and an
  // empty entry is shown as a dash.
  if (digit < 0) {
    if (!number.empty()) number.pop_back();
  } else if (digit <= 9 && number.size() < 4) {
    number.push_back(static_cast<char>('0' + digit));
  }
  if (Text* t = inputField.get()) t->text = number.empty() ? "-" : number;
}

void SetLevelNumber::SetLevelNumber_() {
  int value = 0;
  const char* begin = number.data();
  const char* end = begin + number.size();
  auto [at, error] = std::from_chars(begin, end, value);
  // The whole text must be read as a number. An empty entry is refused, while "007" is taken as 7.
  if (number.empty() || error != std::errc() || at != end) {
    Log::Warning("level number \"" + number + "\" is not a whole number");
    return;
  }
  // The data manager decides whether the level exists; when it refuses, levelNumber and the map
  // stay unchanged.
  if (!DataManager::Instance || !DataManager::Instance->SetNextLevelForTesting(value)) {
    Log::Warning("level number " + number + " is not a level of this build");
    return;
  }
  levelNumber = value;
  // The page handler reads the level only in its Start, so the map has to be built anew to follow
  // the change.
  if (auto* screen = world().FindComponent<LevelScreen>()) screen->RebuildWhenClear();
}

}  // namespace bg
