/*
 * Loads the stored switches into the popup's sliders, passes each change on at once, and runs the
 * Facebook, cloud retry and reset actions. Start fills the sliders and starts ShowLoginState,
 * which picks the login or logout button and listens to the cloud's status until OnDestroy. A
 * reset goes from its button through a confirmation to ResetProgress, which ends in an alert on
 * the parent screen. The callbacks that run later hold a Ref to the popup and check it before use.
 */
#include "ui/settings_popup.h"

#include <cmath>

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "level/bubble_templates.h"
#include "level/preference_keys.h"
#include "platform/storage/preferences.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/game_screen.h"
#include "ui/sound_player.h"

namespace bg {

namespace PK = PreferenceKeys;

namespace {
constexpr const char* kConfirmationPopup = "Popups/ConfirmationPopup";
}  // namespace

void SettingsPopup::Start() {
  Popup::Start();
  // Set without notifying, so that filling in the stored value does not count as the player moving
  // the switch. A switch with no stored value starts at 0, off.
  if (Slider* s = soundSlider.get()) s->SetValueWithoutNotify(static_cast<float>(Preferences::GetInt(PK::SoundEnabled, 0)));
  if (Slider* s = musicSlider.get()) s->SetValueWithoutNotify(static_cast<float>(Preferences::GetInt(PK::MusicEnabled, 0)));
  if (Slider* s = colorBlindSlider.get()) s->SetValueWithoutNotify(static_cast<float>(Preferences::GetInt(PK::ColorBlindEnabled, 0)));
  StartRoutine(ShowLoginState());
  // In a level the progress is not reset: the level in play would be recorded over it.
  if (dynamic_cast<GameScreen*>(ParentScreen.get())) {
    if (AnimatedButton* b = resetProgressButton.get()) b->gameObject().SetActive(false);
  }
}

Routine SettingsPopup::ShowLoginState() {
  // Until these three frames have passed, the buttons and the sync row stay as the popup was
  // built.
  for (int i = 0; i < 3; ++i) co_await EndOfFrame();
  const bool loggedIn = FacebookManager::Instance && FacebookManager::Instance->IsFbLoggedIn();
  if (GameObject* o = fbLogoutButton.get()) o->SetActive(loggedIn);
  if (GameObject* o = fbLoginButton.get()) o->SetActive(!loggedIn);
  if (GameObject* o = syncRow.get()) o->SetActive(false);
  PlayFabManager* cloud = PlayFabManager::Instance;
  if (!loggedIn || !cloud) co_return;
  Ref<SettingsPopup> self(this);
  syncChanged_ = cloud->SyncStatusChanged.Connect([self](CloudSyncStatus s) {
    if (SettingsPopup* p = self.get()) p->ShowSyncStatus(s);
  });
  // Shown once an upload failed, and from then on while the popup is open.
  if (cloud->SyncStatus() == CloudSyncStatus::NotSynced) ShowSyncStatus(cloud->SyncStatus());
}

// A call reveals the row whatever the status. Anything but NotSynced or Uploading reads as
// "Synced", and the retry button shows for NotSynced alone.
void SettingsPopup::ShowSyncStatus(CloudSyncStatus status) {
  GameObject* row = syncRow.get();
  if (!row) return;
  row->SetActive(true);
  if (Text* t = syncStatusText.get()) {
    t->text = status == CloudSyncStatus::NotSynced ? "Not synced" : status == CloudSyncStatus::Uploading ? "Syncing..." : "Synced";
  }
  if (GameObject* b = syncRetryButton.get()) b->SetActive(status == CloudSyncStatus::NotSynced);
}

void SettingsPopup::OnSyncRetryClick() {
  if (PlayFabManager::Instance) PlayFabManager::Instance->RetrySync();
}

void SettingsPopup::OnDestroy() {
  // The signal belongs to the cloud manager, not to this popup, so the link has to be cut when the
  // popup goes.
  syncChanged_.Disconnect();
}

void SettingsPopup::OnFaceBookLoginClick() {
  if (!TakeAction()) return;
  if (FacebookManager::Instance) FacebookManager::Instance->LoginToFb();
  // Closes without waiting for the login's outcome; the next opening reads the state afresh.
  Close();
}

void SettingsPopup::OnFaceBookLogoutClick() {
  if (!TakeAction()) return;
  LogOutOfFacebook();
  if (PlayFabManager::Instance) PlayFabManager::Instance->playFabLoginAPI().LogOutFromPlayFab();
  Close();
}

void SettingsPopup::OnSoundSliderValueChanged() {
  // Rounded to the nearest whole number: 0.4 gives 0 (off), 0.6 gives 1 (on). A missing slider
  // counts as off.
  const int v = soundSlider ? static_cast<int>(std::lround(soundSlider->value())) : 0;
  currentSound = v;
  SoundPlayer::SetSoundEnabled(v == 1);
  Preferences::SetInt(PK::SoundEnabled, v);
}

void SettingsPopup::OnMusicSliderValueChanged() {
  const int v = musicSlider ? static_cast<int>(std::lround(musicSlider->value())) : 0;
  currentMusic = v;
  SoundPlayer::SetMusicEnabled(v == 1);
  Preferences::SetInt(PK::MusicEnabled, v);
}

// Hands the on or off state to BubbleTemplates; unlike the sound and music handlers, it writes no
// preference itself.
void SettingsPopup::OnColorBlindSliderValueChanged() {
  const int v = colorBlindSlider ? static_cast<int>(std::lround(colorBlindSlider->value())) : 0;
  BubbleTemplates::SetColourMarksShown(v == 1);
}

void SettingsPopup::OnResetProgressButtonPressed() {
  BaseScreen* screen = ParentScreen.get();
  // IsOpenOrLoading keeps a second press from stacking another question while the first is still
  // loading.
  if (!screen || hasActed() || screen->IsOpenOrLoading(kConfirmationPopup)) return;
  Ref<SettingsPopup> self(this);
  screen->OpenPopup<ConfirmationPopup>(kConfirmationPopup, [self](ConfirmationPopup& confirm) {
    Ref<ConfirmationPopup> confirmRef(confirm);
    confirm.SetInfo(kResetQuestion, kResetDetail, [self, confirmRef] {
      if (ConfirmationPopup* c = confirmRef.get()) c->Close();
      if (SettingsPopup* p = self.get()) p->ResetProgress();
    });
  });
}

void SettingsPopup::ResetProgress() {
  BaseScreen* screen = ParentScreen.get();
  // False both without a data manager and when the reset fails; the cloud is then told nothing and
  // the button stays usable.
  const bool reset = DataManager::Instance && DataManager::Instance->ResetProgress();
  if (reset) {
    if (PlayFabManager::Instance) PlayFabManager::Instance->OnProgressReset();
    DisableReset();  // once per opening: there is nothing left to reset
  }
  if (screen) {
    const char* text = reset ? kResetDone : kResetFailed;
    screen->OpenPopup<AlertPopup>("Popups/AlertPopup", [text](AlertPopup& alert) { alert.SetText(text); });
  }
}

void SettingsPopup::DisableReset() {
  if (Image* image = resetProgressImage.get(); image && resetProgressDisabledSprite) {
    image->sprite = resetProgressDisabledSprite;
  }
  if (AnimatedButton* b = resetProgressButton.get()) b->Interactable = false;
}

}  // namespace bg
