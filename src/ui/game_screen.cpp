/*
 * Takes a level from the choice of its number through its opening popups and play to the verdict
 * and the next attempt. Start connects the field and the ads, and PlayLevel builds the level and
 * starts a routine that shows the popups one by one and ends in StartLevel. The field's signals
 * then lead to the win popup or the out-of-shots offer, and a closed offer video to the lose
 * popup. attempt_ records whether leaving still costs a life, practice_ turns off what belongs to
 * the player's own progress, and the routine ids let a new level stop what the old one left
 * waiting.
 */
#include "ui/game_screen.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "economy/check_for_free_lives.h"
#include "economy/lives_system.h"
#include "economy/store_services.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/gameplay_constants.h"
#include "level/level_checker.h"
#include "level/level_format.h"
#include "level/level_goal.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_fx.h"
#include "play/player_bubbles.h"
#include "services/test_result_data_manager.h"
#include "ui/alert_popup.h"
#include "ui/bubble_cards.h"
#include "ui/end_game_popups.h"
#include "ui/level_popups.h"
#include "ui/level_widgets.h"
#include "ui/sound_player.h"
#include "ui/transition.h"

namespace bg {

namespace {
namespace PK = PreferenceKeys;

constexpr float kLevelCompletedCloseDelay = 0.75f;
constexpr float kInterstitialDelay = 1.0f;

// The first-time help a player has seen, a bit each: level 1's tutorial, then each booster's
// introduction by its PurchasableBoosterBubbleType. Never renumber.
constexpr int kTutorialSeenBit = 1;
// Shifted by one more than the booster's number because the lowest bit is the tutorial's: booster
// 0 has bit value 2, booster 2 has 8.
constexpr int BoosterIntroSeenBit(int booster) { return 1 << (1 + booster); }
int HelpSeen() { return Preferences::GetInt(PK::HelpSeen, 0); }
void MarkHelpSeen(int bit) { Preferences::SetInt(PK::HelpSeen, HelpSeen() | bit); }

// Levels 8, 10 and every level from 12 on are followed by an interstitial.
bool InterstitialFollows(int level) { return level >= 7 && !(level <= 11 && level % 2 == 1); }

// Shared by the check and the opening in OpenLivesPopup, which must mean the same popup.
constexpr const char* kBuyLivesPopup = "Popups/BuyLivesPopup";
}  // namespace

// Returns a reference, so the empty answer must be an object that outlives the call.
const std::shared_ptr<LevelInfo>& GameScreen::levelInfo() const {
  static const std::shared_ptr<LevelInfo> kNone;
  return Field ? Field->levelInfo() : kNone;
}

// ------------------------------------------------------------------------------- scene start

void GameScreen::Start() {
  BaseScreen::Start();
  if (!Wired(Field, "GameScreen.Field")) return;
  ConnectField();
  ConnectAds();
  // With RunsSceneStart off the screen is only connected; no level is chosen or built here.
  if (!RunsSceneStart) return;
  Wired(FreeLivesChecker, "GameScreen.FreeLivesChecker");
  // Comes before the preferences are read, so a tried level leaves the stored level choice and the
  // chosen boosters alone.
  if (StartPractice()) return;
  int level = Preferences::GetInt(PK::LastSelectedLevel, 0);
  if (OpensPlayersNextLevel) {
    int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : 1;
    // PlayableLevel answers 0 for anything below 1, so the lower bound is applied first; a 0 here
    // then means that no shipped level was found, and level 1 is tried.
    const int playable = PlayableLevel(std::max(next, 1));
    level = playable > 0 ? playable : 1;
    Preferences::SetInt(PK::LastSelectedLevel, level);
  }
  // Nothing stored, or a value below 1, falls back to the level set on the screen.
  if (level <= 0) level = LevelNum;
  // A stored choice beyond the shipped levels (an older build's, or a damaged value) plays the
  // last shipped level rather than nothing.
  if (const int playable = PlayableLevel(level); playable > 0) level = playable;
  // The boosters chosen on the start popup are for this level only, taken when it starts;
  // a level that cannot start takes none.
  const int chosen = Preferences::GetInt(PK::StartBoosters, 0);
  if (Preferences::HasKey(PK::StartBoosters)) Preferences::DeleteKey(PK::StartBoosters);
  if (!PlayLevel(level, true)) {
    Log::Error("game screen: no level to start");
    return;
  }
  // Only kept here; StartLevel uses them up once the opening popups have gone.
  startBoosters_ = chosen;
  if (AdManager* ads = AdManager::Instance()) ads->LoadInterstititalAd();
}

namespace {

struct PracticeRequest {
  std::string levelText, returnScene;
};

// Outlives the scene, which is how a request made in one scene reaches the GameScreen of the next.
std::optional<PracticeRequest>& PendingPractice() {
  static std::optional<PracticeRequest> request;
  return request;
}

}  // namespace

// Only stores the request, replacing one not yet taken; the next screen that runs its scene start
// picks it up.
void GameScreen::RequestPractice(std::string levelText, std::string returnScene) {
  PendingPractice() = PracticeRequest{std::move(levelText), std::move(returnScene)};
}

bool GameScreen::StartPractice() {
  std::optional<PracticeRequest> request = std::move(PendingPractice());
  // Moving from an optional leaves it holding a value, so without the reset every later scene
  // start would be taken for a practice.
  PendingPractice().reset();
  if (!request) return false;
  practice_ = true;
  practiceReturn_ = request->returnScene;
  const std::string text = request->levelText;
  // The closure owns a copy of the text, as it is called after the request has gone, and it
  // ignores the level number: whatever number is asked for, the tried level is built.
  Field->LevelSource = [text](int) {
    std::string error;
    std::unique_ptr<LevelInfo> info = ParseLevel(text, "the tried level", 0, error);
    if (!info) Log::Error("game screen: " + error);
    return info;
  };
  Field->RecordsProgress = false;
  if (!PlayLevel(1, true)) {
    Log::Error("game screen: the tried level could not be built");
    StartRoutine(LeavePracticeRoutine());
  }
  // True even when the build failed: it tells Start that this was a practice, so that no stored
  // level is started in its place.
  return true;
}

void GameScreen::EndPractice(const std::string& text) {
  OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& alert) { alert.SetText(text); });
  StartRoutine(LeavePracticeRoutine());
}

Routine GameScreen::LeavePracticeRoutine() {
  co_await WaitUntil([this] { return popupCount() == 0; });
  Transition::LoadLevel(world(), practiceReturn_, 0.6f, Color::Black());
}

void GameScreen::ConnectAds() {
  adConnections_.clear();
  AdManager* ads = AdManager::Instance();
  if (!ads) return;
  // The continue video: earned, the level goes on; closed unearned, the level is lost.
  adConnections_.push_back(ads->ContinueRewarded.Connect([this](int shots) { ContinueLevel(shots); }));
  adConnections_.push_back(ads->ContinueClosedUnrewarded.Connect([this] { OpenLosePopup(); }));
  // While an interstitial is on the screen the field is covered and no level starts.
  adConnections_.push_back(ads->Reported.Connect([this](AdReport report) {
    if (report == AdReport::ShowInterstitialAd) interstitialShowing_ = true;
    // Each of these outcomes must lower the flag: NothingOver waits for it, so one left up would
    // keep the next level from starting.
    if (report == AdReport::InterstitialShown || report == AdReport::InterstitialFailedShow ||
        report == AdReport::FailToShowInterstitialAd) {
      interstitialShowing_ = false;
    }
  }));
}

// The win popup is reached in two ways: from OnLevelWon at once when there is no end sequence, or
// from EndSequenceFinished when there is one.
void GameScreen::ConnectField() {
  fieldConnections_.clear();
  fieldConnections_.push_back(Field->Won.Connect([this](const LevelWon& won) { OnLevelWon(won); }));
  fieldConnections_.push_back(Field->EndSequenceFinished.Connect([this] {
    CloseLevelCompletedAnimation();
    OpenWinPopupAsync();
  }));
  fieldConnections_.push_back(Field->OutOfShots.Connect([this] { OpenOutOfBubblesPopupAsync(); }));
  // The field may ask after the screen has gone, so the callback checks a Ref; a missing screen
  // covers nothing.
  Ref<GameScreen> self(this);
  Field->IsCovered = [self] {
    const GameScreen* s = self.get();
    return s && (s->popupCount() > 0 || s->interstitialShowing_);
  };
}

void GameScreen::OnApplicationQuit() {
  // Leaving in the middle of a level costs its life; a won level, or one already paid for,
  // costs nothing more.
  if (LevelAtStake()) PenalizePlayer();
}

void GameScreen::ShowBackground() {
  Image* image = BackgroundImage.get();
  if (!image || !BackgroundSprites || !levelInfo()) return;
  // A name that gives no sprite keeps the background already there.
  if (Sprite s = BackgroundSprites(levelInfo()->BackgroundSprite)) image->sprite = s;
}

void GameScreen::IntroduceLevel() {
  ShowBackground();
  if (practice_) {
    // A tried level spends nothing of the player's: no boosters from the stock, no tutorials.
    if (InGameBoostersWidget* boosters = inGameBoostersWidget.get()) boosters->gameObject().SetActive(false);
    // The id is kept so that PlayLevel can stop the routine if another level is built while its
    // popup is still up.
    startSequence_ = StartRoutine(PracticeStartSequence());
    SoundPlayer::PlaySoundFx("ReadyGo");
    return;
  }
  if (InGameBoostersWidget* boosters = inGameBoostersWidget.get()) {
    boosters->Initialize(ConfigOrShared(GameConfig), *levelInfo());
  }
  startSequence_ = StartRoutine(StartSequence(playedLevel_));
  SoundPlayer::PlaySoundFx("ReadyGo");
}

Routine GameScreen::PracticeStartSequence() {
  // Held by shared pointer, because the popup's callback and this routine both run on after the
  // call that started them.
  std::shared_ptr<LevelInfo> info = levelInfo();
  OpenPopup<LevelGoalsPopup>("Popups/LevelGoalsPopup", [info](LevelGoalsPopup& popup) { popup.SetGoals(*info); });
  co_await WaitUntil([this] { return NothingOver(); });
  // Cleared before the level starts, so that a later PlayLevel does not try to stop a routine that
  // has finished.
  startSequence_ = 0;
  StartLevel();
}

// Popups still loading count as well as open ones, so a wait right after OpenPopup does not pass
// in the gap before the popup appears.
bool GameScreen::NothingOver() const { return popupCount() == 0 && loadingCount() == 0 && !interstitialShowing_; }

Routine GameScreen::StartSequence(int level) {
  // An interstitial between the levels comes before the next level shows anything.
  co_await WaitUntil([this] { return NothingOver(); });
  std::shared_ptr<LevelInfo> info = levelInfo();
  OpenPopup<LevelGoalsPopup>("Popups/LevelGoalsPopup", [info](LevelGoalsPopup& popup) { popup.SetGoals(*info); });
  co_await WaitUntil([this] { return NothingOver(); });

  // Then the first-time help, one popup at a time, each once per player: level 1's tutorial, the
  // cards of the kinds of bubble the player meets here first, the booster the level opens.
  if (level == 1 && !(HelpSeen() & kTutorialSeenBit)) {
    // Marked before it opens, so a player who leaves in the middle is not shown it again.
    MarkHelpSeen(kTutorialSeenBit);
    OpenTutorial();
    co_await WaitUntil([this] { return NothingOver(); });
  }
  // The list is made before anything is marked, so marking the cards as seen does not shorten the
  // loop below.
  const std::vector<BubbleCard> cards = info ? NewBubbleCards(*info, SeenBubbleCards()) : std::vector<BubbleCard>{};
  for (size_t i = 0; i < cards.size(); ++i) {
    // All the cards are marked when the first one opens; leaving between two of them gives up the
    // rest.
    if (i == 0) MarkBubbleCardsSeen(cards);
    OpenBubbleCard(*this, cards[i]);
    co_await WaitUntil([this] { return NothingOver(); });
  }
  for (int booster : BoostersIntroducedOn(level)) {
    if (HelpSeen() & BoosterIntroSeenBit(booster)) continue;
    MarkHelpSeen(BoosterIntroSeenBit(booster));
    OpenBoosterIntroduction(booster);
    co_await WaitUntil([this] { return NothingOver(); });
  }

  // Only now may the player shoot.
  startSequence_ = 0;
  StartLevel();
}

// Lists the booster numbers in type order; empty on a level that introduces none.
std::vector<int> GameScreen::BoostersIntroducedOn(int level) {
  std::vector<int> boosters;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    if (level == BoosterIntroductionLevel(static_cast<PurchasableBoosterBubbleType>(i))) boosters.push_back(i);
  }
  return boosters;
}

void GameScreen::OpenTutorial() {
  OpenPopup<TutorialPopup>("Popups/TutorialPopup", [](TutorialPopup& p) { p.StartTutorial(0); });
}

void GameScreen::OpenBoosterIntroduction(int booster) {
  OpenPopup<BoosterTutorialIntroPopup>("Popups/NewBubbleIntroPopup",
                                       [booster](BoosterTutorialIntroPopup& p) { p.Initialize(booster); });
}

// Counts only the tutorial and the booster introductions; the bubble cards are not shown again
// from the pause popup.
bool GameScreen::LevelHasHelp() const { return playedLevel_ == 1 || !BoostersIntroducedOn(playedLevel_).empty(); }

void GameScreen::ShowLevelHelp() {
  if (!LevelHasHelp()) return;
  // A second request replaces the first, so the same pages are not opened by two routines.
  if (help_ != 0) StopRoutine(help_);
  help_ = StartRoutine(HelpAgain(playedLevel_));
}

// Shows the pages whatever HelpSeen says, and marks nothing.
Routine GameScreen::HelpAgain(int level) {
  // Asked for from the pause popup: the input stays locked until the last page has gone.
  if (Field) Field->LockInput();
  co_await WaitUntil([this] { return NothingOver(); });
  if (level == 1) {
    OpenTutorial();
    co_await WaitUntil([this] { return NothingOver(); });
  }
  for (int booster : BoostersIntroducedOn(level)) {
    OpenBoosterIntroduction(booster);
    co_await WaitUntil([this] { return NothingOver(); });
  }
  help_ = 0;
  // Undoes the lock taken at the top and the one taken by the pause button, after the last page
  // has closed.
  UnlockInput();
}

// With 50 shipped levels, 60 gives 50 and 7 gives 7; a number below 1, or no shipped levels, gives
// 0, which callers take as nothing to play.
int GameScreen::PlayableLevel(int n) {
  const int last = FileUtils::LastShippedLevel();
  if (last <= 0 || n < 1) return 0;
  return std::min(n, last);
}

// ------------------------------------------------------------------------------- building

bool GameScreen::PlayLevel(int levelNum, bool introduce) {
  if (!Wired(Field, "GameScreen.Field")) return false;
  // A win's interstitial still to come shows now, between the levels, never over the next one.
  ShowDueInterstitial();
  // A start sequence left waiting would otherwise call StartLevel on the new level as soon as its
  // popups closed, and old help pages could open over it.
  for (RoutineId* r : {&startSequence_, &help_}) {
    if (*r != 0) StopRoutine(*r);
    *r = 0;
  }
  if (Field->level()) {
    if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) goals->Reset();
  }
  // On failure the function leaves before playedLevel_ and attempt_ are set, so both still
  // describe the attempt before.
  if (!Field->InitializeLevel(levelNum)) return false;
  if (bg::GameScroll* scroll = Field->GameScroll.get()) scroll->SettleTopRow();
  playedLevel_ = levelNum;
  if (auto* results = TestResultDataManager::Instance) results->SetLevelNumber(levelNum);
  // Set only once the level is built; it makes this a new attempt, whatever became of the last
  // one.
  attempt_ = Attempt::InPlay;
  SetUpLevelWidgets();
  if (introduce) IntroduceLevel();
  return true;
}

void GameScreen::SetUpLevelWidgets() {
  // Dereferenced without a check, so this may be called only after InitializeLevel has succeeded.
  LevelInfo& info = *levelInfo();
  if (bg::GameUi* ui = GameUi.get()) {
    if (ScoreWidget* score = ui->ScoreWidget.get()) score->Fill(info.Star1Score, info.Star2Score, info.Star3Score);
  }
  if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) {
    static const std::vector<Ref<ObjectPool>> kNoPools;
    bg::BubbleFactory* factory = Field->BubbleFactory.get();
    goals->Initialize(info.Goals, factory ? factory->RandomizedColorBubblePools : kNoPools);
  }
}

bool GameScreen::HasLifeForAnotherAttempt() const {
  if (practice_) return true;  // a practice needs no life
  // A level still at stake is counted as already lost: with 1 life in the middle of a level, 1 - 1
  // = 0 and another attempt is refused; after a loss that has been charged, 1 - 0 = 1 is enough.
  return LivesSystem::Lives() - (LevelAtStake() ? 1 : 0) >= 1;
}

void GameScreen::OpenLivesPopup() {
  // Pressing again while the popup is open or loading does not stack a second one.
  if (IsOpenOrLoading(kBuyLivesPopup)) return;
  OpenPopup(kBuyLivesPopup);
}

bool GameScreen::RestartLevel() {
  if (!HasLifeForAnotherAttempt()) {
    OpenLivesPopup();
    return false;
  }
  const int level = playedLevel_ > 0 ? playedLevel_ : LevelNum;
  // Built without the introduction, so no routine will start the game and it is started directly
  // below. This also passes by StartLevel, which hands out the start boosters.
  if (!PlayLevel(level, false)) return false;
  if (GameLogic* logic = Field->GameLogic.get()) logic->StartGame();
  return true;
}

bool GameScreen::PlayNextLevel() {
  if (!HasLifeForAnotherAttempt()) {
    OpenLivesPopup();
    return false;
  }
  // Without a DataManager the next level is simply the one after the level last built.
  int next = DataManager::Instance ? DataManager::Instance->GetNextLevel() : playedLevel_ + 1;
  // Once every shipped level is won there is no next one: the last level is played again.
  const int playable = PlayableLevel(std::max(next, 1));
  return PlayLevel(playable > 0 ? playable : playedLevel_, true);
}

void GameScreen::StartLevel() {
  GameLogic* logic = Field ? Field->GameLogic.get() : nullptr;
  if (!logic) return;
  logic->StartGame();
  // Taken and cleared in one step, so the next level played in this scene does not get them again.
  const int chosen = std::exchange(startBoosters_, 0);
  InGameBoostersWidget* bar = inGameBoostersWidget.get();
  if (!chosen || !bar) return;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    // A bit for each booster, counted from 0: a choice of 5 uses buttons 0 and 2. HelpSeen, by
    // contrast, starts its boosters one bit higher. A bit with no button on the bar is passed
    // over.
    if (!(chosen & (1 << i)) || static_cast<size_t>(i) >= bar->buttons.size()) continue;
    if (InGameBoosterButton* button = bar->buttons[static_cast<size_t>(i)].get()) button->UseFromStock();
  }
}

void GameScreen::ContinueLevel(int extraShots) {
  // Undoes the OpenTopCanvas done when the out-of-shots offer opened.
  CloseTopCanvas();
  if (GameLogic* logic = Field ? Field->GameLogic.get() : nullptr) logic->ContinueGame(extraShots);
}

void GameScreen::UnlockInput() {
  if (Field) Field->UnlockInput();
}

bool GameScreen::IsInputLocked() const { return Field && Field->IsInputLocked; }

bool GameScreen::CanPlayerShoot() const { return Field && Field->CanPlayerShoot(); }

// ------------------------------------------------------------------------------- verdicts

void GameScreen::OnLevelWon(const LevelWon& won) {
  // Set before any animation or popup, so that quitting while they run costs no life.
  attempt_ = Attempt::Won;
  // The win is already recorded: the cloud copy follows every few wins.
  if (PlayFabManager::Instance) PlayFabManager::Instance->OnLevelWon();
  if (won.EndSequence) {
    OpenLevelCompletedAnimation();
  } else {
    OpenWinPopupAsync();
  }
}

void GameScreen::OpenLevelCompletedAnimation() {
  PlayFx::PlaySound("LevelComplete");
  Transform* parent = Canvas ? &Canvas->transform() : nullptr;
  GameObject* shown = nullptr;
  if (LevelCompletedAnimationTemplate) {
    World::BuildScope scope(world());
    shown = &LevelCompletedAnimationTemplate(world(), parent);
  } else {
    // Without a template an empty object takes its place, so the closing step works the same way
    // in both cases.
    shown = &world().CreateObject("LevelCompletedAnimation", parent);
  }
  levelCompletedAnimation_ = shown;
}

// Takes the reference by value and looks it up only after the wait, as the object may have gone
// with its scene by then.
Routine GameScreen::DestroyLater(ObjRef object, float delay) {
  co_await Wait(delay);
  if (GameObject* o = object.get()) world().Destroy(*o);
}

void GameScreen::CloseLevelCompletedAnimation() {
  StartRoutine(DestroyLater(levelCompletedAnimation_, kLevelCompletedCloseDelay));
}

void GameScreen::OpenWinPopupAsync() {
  if (Field && Field->fox) Field->fox->PlayHappyAnimation();
  StartRoutine(WinPopupRoutine());
}

Routine GameScreen::WinPopupRoutine() {
  co_await Wait(GameplayConstants::WinPopupDelay);
  OpenWinPopup();
}

void GameScreen::OpenWinPopup() {
  if (practice_) {
    // The practice result is worked out from the live score and told in an alert; no report, win
    // popup or interstitial follows.
    const int score = Field && Field->GameLogic ? Field->GameLogic->GameState.Score : 0;
    const int stars = levelInfo() ? levelInfo()->StarsForWin(score) : 0;
    EndPractice("Won with " + std::to_string(score) + " points (" + std::to_string(stars) +
                (stars == 1 ? " star" : " stars") + ").\nBack to the editor.");
    return;
  }
  Reported.Emit({ScreenReport::What::LevelWon, playedLevel_});
  OpenPopup<WinPopup>("Popups/WinPopup", [this](WinPopup& popup) { OnWinPopupOpened(popup); });
  // A second into the win popup, or as soon as the player leaves it, whichever comes first.
  interstitialDue_ = InterstitialFollows(playedLevel_);
  // The flag says that an ad is owed and the routine is only its timer, so PlayLevel can show it
  // early through the same function.
  if (interstitialDue_) interstitial_ = StartRoutine(InterstitialRoutine());
}

void GameScreen::OnWinPopupOpened(WinPopup& popup) {
  // The win is already recorded (when the goals were met, and its final score after the
  // leftover shots); the popup only shows it.
  GameLogic* logic = Field ? Field->GameLogic.get() : nullptr;
  const LevelInfo* info = levelInfo().get();
  if (!logic || !info) return;
  const int score = logic->GameState.Score;
  if (auto* results = TestResultDataManager::Instance) {
    results->SetScore(score);
    results->PrintDataInFile();
  }
  popup.SetStars(info->StarsForWin(score));
  popup.SetScore(score);
  if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) popup.SetGoals(info->Goals, logic->GameState, *goals);
}

Routine GameScreen::InterstitialRoutine() {
  co_await Wait(kInterstitialDelay);
  // Cleared first, because ShowDueInterstitial stops the routine whose id is stored, and that
  // would be this one while it is still running.
  interstitial_ = 0;
  ShowDueInterstitial();
}

void GameScreen::ShowDueInterstitial() {
  if (interstitial_ != 0) StopRoutine(interstitial_);
  interstitial_ = 0;
  if (!interstitialDue_) return;
  // Lowered before the ad is asked for, so whichever of the timer and PlayLevel comes second finds
  // nothing due.
  interstitialDue_ = false;
  if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitialAd();
}

void GameScreen::OpenOutOfBubblesPopupAsync() { StartRoutine(OutOfBubblesPopupRoutine()); }

Routine GameScreen::OutOfBubblesPopupRoutine() {
  co_await Wait(GameplayConstants::OutOfBubblesPopupDelay);
  if (practice_) {
    // No shots to buy for a tried level.
    OpenLosePopup();
    co_return;
  }
  // The top canvas is opened in the callback, together with the popup it belongs to, not when the
  // popup is asked for.
  OpenPopup<OutOfBubblesPopup>("Popups/OutOfBubblesPopup", [this](OutOfBubblesPopup& popup) {
    popup.SetInfo(this);
    OpenTopCanvas();
  });
}

void GameScreen::OpenLosePopupAsync() {
  if (Field && Field->fox) Field->fox->PlaySadAnimation();
  StartRoutine(LosePopupRoutine());
}

Routine GameScreen::LosePopupRoutine() {
  co_await Wait(GameplayConstants::LosePopupDelay);
  OpenLosePopup();
}

// Also called directly when the continue video is closed unearned, so it has neither the delay nor
// the sad animation of OpenLosePopupAsync.
void GameScreen::OpenLosePopup() {
  if (practice_) {
    EndPractice("Out of shots.\nBack to the editor.");
    return;
  }
  Reported.Emit({ScreenReport::What::LevelLost, playedLevel_});
  // Losing costs a life now, not when the player leaves; the popup shows it only when one went.
  const bool lifeTaken = PenalizePlayer();
  OpenPopup<LosePopup>("Popups/LosePopup", [this, lifeTaken](LosePopup& popup) {
    popup.ShowLifeLost(lifeTaken);
    GameLogic* logic = Field ? Field->GameLogic.get() : nullptr;
    const LevelInfo* info = levelInfo().get();
    if (!logic || !info) return;
    popup.SetScore(logic->GameState.Score);
    if (bg::LevelGoalsWidget* goals = LevelGoalsWidget.get()) popup.SetGoals(info->Goals, logic->GameState, *goals);
  });
}

void GameScreen::OpenCoinsPopup() { OpenPopup("Popups/BuyCoinsPopup"); }

void GameScreen::OnPauseButtonPressed() {
  if (!Field) return;
  // No pause while the end sequence plays: the level is already decided and its win popup is on
  // the way.
  if (Field->PlayerBubbles && Field->PlayerBubbles->IsPlayingEndGameSequence()) return;
  // Locked here and not in the popup, so no shot can be made while the popup is still loading.
  Field->LockInput();
  if (practice_) {
    // Quitting a tried level goes back to the editor.
    OpenPopup<PausePopup>("Popups/PausePopup", [this](PausePopup& popup) {
      // Replaces the scene the popup's own transition leads to, and does nothing if the popup has
      // none.
      if (auto* t = popup.gameObject().GetComponent<ScreenTransition>()) t->Scene = practiceReturn_;
    });
    return;
  }
  OpenPopup("Popups/PausePopup");
}

bool GameScreen::PenalizePlayer() {
  if (!LevelAtStake()) return false;
  // Set before the life is removed, which makes the charge happen once per attempt: quitting the
  // application on the lose popup finds nothing at stake.
  attempt_ = Attempt::Charged;
  const int before = LivesSystem::Lives();
  if (CheckForFreeLives* lives = FreeLivesChecker.get()) lives->RemoveLife();
  // Compares the counts instead of assuming a charge: from 3 lives to 2 gives true, while an
  // unchanged count, as with no FreeLivesChecker, gives false and the popup shows no lost heart.
  return LivesSystem::Lives() < before;
}

void GameScreen::OpenTopCanvas() {
  if (GameObject* top = TopCanvas.get()) top->SetActive(true);
}

void GameScreen::CloseTopCanvas() {
  if (GameObject* top = TopCanvas.get()) top->SetActive(false);
}

}  // namespace bg
