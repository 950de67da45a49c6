/*
 * Drives the popups that end or interrupt a level: win and lose, the offer of extra shots, and the
 * pause menu. They act through the GameScreen, usually closing themselves before telling it to
 * restart, continue or move on. A one-time latch, spent by TakeAction and read by hasActed, keeps
 * a double tap from acting twice; handlers that can be refused check first and spend it
 * afterwards, so a popup that stays open stays usable. Callbacks that run later hold Refs, since a
 * popup or the screen may be gone by then.
 */
#include "ui/end_game_popups.h"

#include "economy/lives_system.h"
#include "economy/store_services.h"
#include "level/game_state.h"
#include "level/preference_keys.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/game_screen.h"
#include "ui/level_widgets.h"
#include "ui/sound_player.h"
#include "ui/transition.h"
#include "ui/ui_kit.h"

namespace bg {

namespace PK = PreferenceKeys;

namespace {
// Used by the guards against opening a popup twice. The confirmation itself is opened with a
// literal of the same path, so change both together or the guard stops seeing it.
constexpr const char* kConfirmationPopup = "Popups/ConfirmationPopup";
constexpr const char* kSettingsPopup = "Popups/SettingsPopup";
}  // namespace

// --- win and lose

void EndGamePopup::Start() {
  Popup::Start();
  // A missing sound setting counts as off, and jinglePlayed_ is set only when the jingle was
  // really requested.
  if (Preferences::GetInt(PK::SoundEnabled, 0) == 1 && !jingle.empty()) {
    jinglePlayed_ = true;
    SoundPlayer::PlaySoundFx(jingle);
  }
}

GameScreen* EndGamePopup::Screen() const { return dynamic_cast<GameScreen*>(ParentScreen.get()); }

void EndGamePopup::SetScore(int score) {
  if (Text* t = scoreText.get()) t->text = std::to_string(score);
}

// Goals and the in-game counters are paired by index; a goal without a counter still gets its
// line, with a null counter.
void EndGamePopup::SetGoals(const std::vector<std::unique_ptr<LevelGoal>>& goals, const GameState& gameState,
                            const LevelGoalsWidget& goalsWidget) {
  GameObject* group = goalGroup.get();
  if (!group || !endGameGoalWidgetTemplate) return;
  const auto& counters = goalsWidget.goalWidgets;
  for (size_t i = 0; i < goals.size(); ++i) {
    EndGameGoalWidget& line = endGameGoalWidgetTemplate(world(), &group->transform());
    const bool completed = goals[i]->IsComplete(gameState);
    const LevelGoalWidget* counter = nullptr;
    if (i < counters.size()) {
      if (GameObject* o = counters[i].get()) counter = o->GetComponent<LevelGoalWidget>();
    }
    line.Initialize(completed, counter);
  }
  // Side by side, centred.
  const float n = static_cast<float>(group->children().size());
  // Lines stand 96 apart around the middle: three land at -96, 0 and 96, two at -48 and 48. Every
  // child of the group is counted, including lines from an earlier call.
  for (size_t i = 0; i < group->children().size(); ++i) {
    RectTransform::Of(*group->children()[i]).anchoredPosition = {(static_cast<float>(i) - (n - 1) / 2) * 96, 0};
  }
}

void EndGamePopup::OnCloseButtonPressed() {
  // The screen is tested first so that the latch is not spent when there is none to leave.
  if (!Screen() || !TakeAction()) return;
  if (auto* t = gameObject().GetComponent<ScreenTransition>()) t->PerformTransition();
}

// The shared gate for replay and next: returns the screen when the caller may start a level, or
// null when it must do nothing. On success this popup and the top canvas are already closed, so
// the caller only has to start the level.
GameScreen* EndGamePopup::TakeAnotherAttempt() {
  GameScreen* screen = Screen();
  if (!screen || hasActed()) return nullptr;
  // With no life left the lives popup opens over this one, which stays for another try.
  if (!screen->HasLifeForAnotherAttempt()) {
    screen->OpenLivesPopup();
    return nullptr;
  }
  if (!TakeAction()) return nullptr;
  Close();
  screen->CloseTopCanvas();
  return screen;
}

void EndGamePopup::OnReplayButtonPressed() {
  if (GameScreen* screen = TakeAnotherAttempt()) screen->RestartLevel();
}

void EndGamePopup::OnNextButtonPresed() {
  if (GameScreen* screen = TakeAnotherAttempt()) screen->PlayNextLevel();
}

void LosePopup::ShowLifeLost(bool taken) {
  if (GameObject* heart = lifeLost.get()) heart->SetActive(taken);
}

void WinPopup::SetStars(int stars) {
  stars_ = stars;
  struct Star {
    Image* image;
    GameObject* particles;
  };
  const Star all[] = {{star1.get(), star1Particles.get()},
                      {star2.get(), star2Particles.get()},
                      {star3.get(), star3Particles.get()}};
  // The index of the first star to turn off: one star gives 1, so the second and third lose their
  // sprite and particles, while three stars give 3 and change nothing. Nothing here turns a star
  // back on, so call this on a fresh popup.
  const int unearnedFrom = stars == 0 ? 0 : stars == 1 ? 1 : stars == 2 ? 2 : 3;
  for (int i = unearnedFrom; i < 3; ++i) {
    if (all[i].image && disabledStarSprite) all[i].image->sprite = disabledStarSprite;
    if (all[i].particles) all[i].particles->SetActive(false);
  }
}

// --- out of shots

void OutOfBubblesPopup::SetInfo(GameScreen* screen) {
  gameScreen = Ref<GameScreen>(screen);
  const GameConfiguration& config = ConfigOrShared(GameConfig);
  if (Text* t = numBubblesText.get()) t->text = "+ " + std::to_string(config.NumExtraBubbles);
  const std::string price = std::to_string(config.ExtraBubblesCost);
  if (Text* t = priceText.get()) t->text = price;
  if (Text* t = priceBorderText.get()) t->text = price;
}

void OutOfBubblesPopup::OnBuyButtonPressed() {
  GameScreen* screen = gameScreen.get();
  if (!screen) return;
  const GameConfiguration& config = ConfigOrShared(GameConfig);
  if (CoinsSystem::Balance() < config.ExtraBubblesCost) {
    screen->OpenCoinsPopup();  // this offer stays under the shop
    return;
  }
  if (hasActed()) return;
  // The shots are given only when the coins were taken (a refused write keeps both).
  if (!coinsSystem->Pay(config.ExtraBubblesCost, PreferenceBatch{})) return;
  // Spent only after the payment went through, so a refusal above leaves the offer open for
  // another try.
  TakeAction();
  Report({ScreenReport::What::BubblesBoughtWithCoins});
  Close();
  screen->ContinueLevel(config.NumExtraBubbles);
}

void OutOfBubblesPopup::WatchAdButtonPresed() {
  if (hasActed()) return;
  if (AdManager::RewardedAdLoaded()) {
    TakeAction();
    if (AnimatedButton* b = WatchAdButton.get()) b->Interactable = false;
    Report({ScreenReport::What::BubblesForVideo});
    AdManager* ads = AdManager::Instance();
    // The number goes in before the video starts; this method hands out no shots itself.
    ads->SetRewardNumber(2);
    ads->ShowVideoAd();
    Close();
    return;
  }
  if (GameScreen* screen = gameScreen.get()) {
    screen->OpenPopup<AlertPopup>("Popups/AlertPopup",
                                  [](AlertPopup& alert) { alert.SetText("Ad could not Load.\nPlease try again later."); });
  }
  // Without an ad the offer ends as a quit. The latch is left unspent on this path because
  // OnQuitButtonPressed takes it itself and would otherwise return at once.
  OnQuitButtonPressed();
}

void OutOfBubblesPopup::OnQuitButtonPressed() {
  if (!TakeAction()) return;
  // Copied out first because gameScreen belongs to the popup being closed.
  Ref<GameScreen> screen = gameScreen;
  Close();
  if (GameScreen* s = screen.get()) s->OpenLosePopupAsync();
}

// --- pause

void IconToggle::SwapSprite() {
  if (GameObject* mark = offMark.get()) mark->SetActive(!mark->activeSelf());
}

void IconToggle::SetEnabled(bool enabled) {
  if (GameObject* mark = offMark.get()) mark->SetActive(!enabled);
}

GameScreen* PausePopup::Screen() const { return dynamic_cast<GameScreen*>(ParentScreen.get()); }

void PausePopup::Start() {
  Popup::Start();
  ShowSwitches();
  if (GameObject* help = helpButton.get()) {
    const GameScreen* screen = Screen();
    help->SetActive(screen && screen->LevelHasHelp());
  }
}

// Reads the stored settings instead of keeping state, so it can run again once the settings popup
// closes. A missing key shows as off.
void PausePopup::ShowSwitches() {
  auto show = [](AnimatedButton* button, std::string_view key) {
    if (!button) return;
    if (auto* toggle = button->gameObject().GetComponent<IconToggle>()) toggle->SetEnabled(Preferences::GetInt(key, 0) != 0);
  };
  show(musicButton.get(), PreferenceKeys::MusicEnabled);
  show(soundButton.get(), PreferenceKeys::SoundEnabled);
}

void PausePopup::OnSettingsButtonPressed() {
  GameScreen* screen = Screen();
  // Reads the latch without spending it, since the pause menu stays open underneath. The loading
  // test stops a second tap while the first popup is still on its way.
  if (!screen || hasActed() || screen->IsOpenOrLoading(kSettingsPopup)) return;
  Ref<PausePopup> self(this);
  screen->OpenPopup<Popup>(kSettingsPopup, [self](Popup& settings) {
    settings.OnClose.AddListener([self] {
      if (PausePopup* p = self.get()) p->ShowSwitches();
    });
  });
}

void PausePopup::OnHelpButtonPressed() {
  GameScreen* screen = Screen();
  if (!screen || !TakeAction()) return;
  Close();
  screen->ShowLevelHelp();
}

void PausePopup::OnContinueButtonPressed() {
  if (!TakeAction()) return;
  if (GameScreen* screen = Screen()) screen->UnlockInput();
  Close();
}

void PausePopup::OnMusicButtonPressed() {
  const int v = Preferences::GetInt(PreferenceKeys::MusicEnabled, 0);
  // With v = 0 the music is turned on and 1 is stored; with v = 1 it is turned off and 0 is
  // stored. The off mark is not touched here.
  SoundPlayer::SetMusicEnabled(v == 0);
  Preferences::SetInt(PreferenceKeys::MusicEnabled, 1 - v);
}

void PausePopup::OnSoundButtonPressed() {
  const int v = Preferences::GetInt(PreferenceKeys::SoundEnabled, 0);
  SoundPlayer::SetSoundEnabled(v == 0);
  Preferences::SetInt(PreferenceKeys::SoundEnabled, 1 - v);
}

namespace {
// What a restart or a quit costs, said only when it costs something (never in a practice).
std::string LifeCostNote(const GameScreen& screen) { return screen.LevelAtStake() ? "(You will lose a life)" : ""; }
}  // namespace

// The latch is not spent here, so a declined question leaves the pause menu usable.
void PausePopup::OnRestartButtonPressed() {
  GameScreen* screen = Screen();
  if (!screen || hasActed() || screen->IsOpenOrLoading(kConfirmationPopup)) return;
  // The restart would leave no life for the new attempt: the lives popup instead, over this one.
  if (!screen->HasLifeForAnotherAttempt()) {
    screen->OpenLivesPopup();
    return;
  }
  Ref<PausePopup> self(this);
  Ref<GameScreen> screenRef(screen);
  const std::string cost = LifeCostNote(*screen);
  screen->OpenPopup<ConfirmationPopup>("Popups/ConfirmationPopup", [self, screenRef, cost](ConfirmationPopup& confirm) {
    Ref<ConfirmationPopup> confirmRef(confirm);
    // The confirmation acts once: a second tap costs no second life.
    confirm.SetInfo("Do you really want to restart the game?", cost,
                    [self, screenRef, confirmRef] {
                      GameScreen* s = screenRef.get();
                      if (!s) return;
                      if (ConfirmationPopup* c = confirmRef.get()) c->Close();
                      // Lives may have changed while the question was up (a refill timer).
                      if (!s->HasLifeForAnotherAttempt()) {
                        s->OpenLivesPopup();
                        return;
                      }
                      // Charged after the second life check and before the restart, so no life is
                      // taken for an attempt that cannot begin.
                      s->PenalizePlayer();
                      if (PausePopup* p = self.get()) p->Close();
                      s->RestartLevel();
                    });
  });
}

// Unlike a restart, quitting needs no life in hand, as no new attempt follows.
void PausePopup::OnQuitButtonPressed() {
  GameScreen* screen = Screen();
  if (!screen || hasActed() || screen->IsOpenOrLoading(kConfirmationPopup)) return;
  Ref<PausePopup> self(this);
  Ref<GameScreen> screenRef(screen);
  const std::string cost = LifeCostNote(*screen);
  screen->OpenPopup<ConfirmationPopup>("Popups/ConfirmationPopup", [self, screenRef, cost](ConfirmationPopup& confirm) {
    // The confirmation acts once: a second tap costs no second life.
    confirm.SetInfo("Do you really want to quit the game?", cost, [self, screenRef] {
      // The penalty comes first because the transition takes the screen away.
      if (GameScreen* s = screenRef.get()) s->PenalizePlayer();
      // Neither popup is closed first: the scene change takes them away.
      if (PausePopup* p = self.get()) {
        if (auto* t = p->gameObject().GetComponent<ScreenTransition>()) t->PerformTransition();
      }
    });
  });
}

}  // namespace bg
