// Logging in and out from the settings popup: the buttons follow the stored login, and a
// logout forgets the token and the backend session at once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/resources.h"
#include "platform/services/online_settings.h"
#include "platform/storage/credentials.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/base_screen.h"
#include "ui/popup_templates.h"
#include "ui/settings_popup.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;

// The same scene is built twice, first without a login and then with one, so both button states
// are checked by the same code. The login is written to the stores before the services exist, as
// it would be on a later start of the game.
TEST(SettingsLogin, ButtonsFollowTheLoginAndLogoutForgetsTheSecrets) {
  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  // The globals are given the addresses of locals, so they are set back to null at the end, before
  // those locals go.
  Preferences::SetStore(&prefs);
  CredentialStore::SetCurrent(&credentials);
  OnlineSettings offline;
  offline.backendBaseUrl = offline.graphBaseUrl = "http://127.0.0.1:1";  // nothing answers
  OnlineSettings::SetCurrent(&offline);
  // The logged-out pass has to come first: DeleteAll clears the preferences but not the
  // credentials, which are empty only until the logged-in pass fills them.
  for (bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn);
    prefs.DeleteAll();
    if (loggedIn) {
      credentials.Set(PK::FacebookAccessToken, "EAALtoken");
      credentials.Set(PK::FacebookUserName, "Ann Lee");
      credentials.Set(PK::AuthenticationKey, R"({"ClientSessionTicket":"t","PlayFabId":"p"})");
      Preferences::SetInt(PK::LoginType, 1);
      Preferences::SetInt(PK::DataSyncState, 3);
    }
    // A new app for each pass, so no services or popup carry over. It is destroyed before the
    // stores and settings it works with.
    HeadlessApp app;
    World& w = app.world();
    // OpenPopup looks the popup up by name, so the templates must be registered before it. They
    // are cleared at the end of each pass and registered again in the next.
    RegisterPopupTemplates();
    GameObject& services = w.CreateObject("AppServices");
    services.AddComponent<DataManager>(GameConfiguration{});
    services.AddComponent<PlayFabManager>();
    services.AddComponent<FacebookManager>();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    auto& screen = w.CreateObject("Screen").AddComponent<BaseScreen>();
    screen.Canvas = ObjRef(canvas);
    screen.OpenPopup("Popups/SettingsPopup");
    app.Step(5);
    auto* popup = screen.TopPopup<SettingsPopup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->fbLogoutButton->activeSelf(), loggedIn);
    EXPECT_EQ(popup->fbLoginButton->activeSelf(), !loggedIn);
    if (loggedIn) {
      // No frame is stepped between these calls and the checks, so the logout has to forget
      // everything within the call itself.
      popup->OnFaceBookLogoutClick();
      popup->OnFaceBookLoginClick();  // a second tap on a popup that has acted does nothing
      EXPECT_FALSE(credentials.Has(PK::FacebookAccessToken));
      EXPECT_FALSE(credentials.Has(PK::AuthenticationKey));
      EXPECT_FALSE(credentials.Has(PK::FacebookUserName));
      // The fallback of -1 tells a stored 0 from a missing key: the logout has to write the zeros.
      EXPECT_EQ(Preferences::GetInt(PK::LoginType, -1), 0);
      EXPECT_EQ(Preferences::GetInt(PK::DataSyncState, -1), 0);
      // No login view is showing, which proves that the second tap was ignored.
      EXPECT_EQ(FacebookManager::Instance->facebookUIHandler.Shown(), FacebookView::None);
    }
    Resources::ClearTemplates();
  }
  OnlineSettings::SetCurrent(nullptr);
  CredentialStore::SetCurrent(nullptr);
  Preferences::SetStore(nullptr);
}

// A failed upload shows in the settings as "Not synced" with a retry, which tries again.
TEST(SettingsLogin, AFailedUploadShowsNotSyncedWithARetry) {
  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  Preferences::SetStore(&prefs);
  CredentialStore::SetCurrent(&credentials);
  OnlineSettings offline;
  offline.backendBaseUrl = offline.graphBaseUrl = "http://127.0.0.1:1";  // nothing answers
  OnlineSettings::SetCurrent(&offline);
  credentials.Set(PK::FacebookAccessToken, "EAALtoken");
  credentials.Set(PK::AuthenticationKey, R"({"ClientSessionTicket":"t","PlayFabId":"p"})");
  // The stored text carries its own quotes, so it reads as a JSON string.
  Preferences::SetString(PK::PlayFabLastLogin, "\"2020-01-01T00:00:00Z\"");
  Preferences::SetInt(PK::LoginType, 1);
  Preferences::SetInt(PK::DataSyncState, 3);
  {
    HeadlessApp app;
    World& w = app.world();
    RegisterPopupTemplates();
    GameObject& services = w.CreateObject("AppServices");
    services.AddComponent<DataManager>(GameConfiguration{});
    auto& cloud = services.AddComponent<PlayFabManager>();
    services.AddComponent<FacebookManager>();
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    auto& screen = w.CreateObject("Screen").AddComponent<BaseScreen>();
    screen.Canvas = ObjRef(canvas);
    app.Step(2);
    // Steps frames until the condition holds, for at most 500 rounds. The 2 ms sleeps give a
    // network attempt real time, which quick headless frames alone would not; together they make a
    // limit of at least one second. The condition is read once more at the end, so a timeout
    // returns false instead of hanging.
    auto runUntil = [&](const std::function<bool()>& done) {
      for (int i = 0; i < 500 && !done(); ++i) {
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return done();
    };
    // The upload fails before the popup is opened, so the popup must show a status that was
    // already there, not just react to a change.
    cloud.SendPlayerDataIfLogin();
    ASSERT_TRUE(runUntil([&] { return cloud.SyncStatus() == CloudSyncStatus::NotSynced; }));
    screen.OpenPopup("Popups/SettingsPopup");
    app.Step(5);
    auto* popup = screen.TopPopup<SettingsPopup>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->syncRow->activeSelf());
    EXPECT_EQ(popup->syncStatusText->text, "Not synced");
    ASSERT_TRUE(popup->syncRetryButton->activeSelf());
    popup->OnSyncRetryClick();
    // Checked without stepping a frame: the click itself must change the text and hide the button,
    // which leaves no retry to tap while one is running.
    EXPECT_EQ(popup->syncStatusText->text, "Syncing...");
    EXPECT_FALSE(popup->syncRetryButton->activeSelf());
    // The text had moved on to "Syncing...", so this waits for the second attempt to fail. No
    // frame follows before the next check, so the label must already have caught up when the wait
    // ends.
    ASSERT_TRUE(runUntil([&] { return cloud.SyncStatus() == CloudSyncStatus::NotSynced; }));
    EXPECT_EQ(popup->syncStatusText->text, "Not synced");  // nothing answers, still
    EXPECT_EQ(Preferences::GetInt(PK::LoginType, -1), 1);  // the link stays
    Resources::ClearTemplates();
  }
  OnlineSettings::SetCurrent(nullptr);
  CredentialStore::SetCurrent(nullptr);
  Preferences::SetStore(nullptr);
}

}  // namespace
}  // namespace bg::test
