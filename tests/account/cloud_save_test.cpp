// The Facebook link and the cloud save end to end against the local account service: the
// device login, the device-versus-server decision, the periodic upload, and every injected
// fault ending in its failure path with the player's progress untouched.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "account/cloud_progress.h"
#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "local_service.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/net/http.h"
#include "platform/storage/content.h"
#include "platform/storage/credentials.h"
#include "platform/storage/preferences.h"
#include "ui/animated_button.h"
#include "ui/facebook_views.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;
using local_service::Fault;

// The fixture for these tests. It runs on two kinds of time: `clock` is the game's and moves only
// when a test advances it, while the wire to the local service needs real milliseconds, which Run
// and RunFor provide. Tests usually fill the service and the stores, call StartGame, then Link,
// and wait for a view before checking both sides.
class CloudSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    CredentialStore::SetCurrent(&credentials);
    Clock::SetCurrent(&clock);
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("bg_cloud_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "levels");
    // Thirty levels with empty bodies. The furthest record a test here expects to be taken stands
    // at level 25.
    for (int n = 1; n <= 30; ++n) std::ofstream(dir / "levels" / (std::to_string(n) + ".json")) << "{}";
    SetContentRoot(dir);
    ASSERT_TRUE(service.Start());
    settings.backendTitleId = "T1";
    // Read after Start has succeeded. The game backend and the Graph calls both go to this one
    // service.
    settings.backendBaseUrl = settings.graphBaseUrl = service.BaseUrl();
    settings.facebookAppId = "app";
    settings.facebookClientToken = "client";
    // Shorter than the 2.5 s given to the slow faults, so that those requests really do time out.
    // Tests that need a late answer to arrive raise it.
    settings.requestTimeoutSeconds = 1.5;
    OnlineSettings::SetCurrent(&settings);
    config.SyncDataLevelGap = 3;
    config.InitialCoins = 250;
  }
  void TearDown() override {
    // The app goes first, while the stores, clock and settings its services use are still in
    // place. The globals are then cleared because they point at members of this fixture, which is
    // about to be destroyed.
    app.reset();
    OnlineSettings::SetCurrent(nullptr);
    SetContentRoot({});
    std::filesystem::remove_all(dir);
    Clock::SetCurrent(nullptr);
    CredentialStore::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  // The game's services as they start: the player record's owner, the cloud save, the login.
  // A device whose store holds a record already starts with that one.
  void StartGame(const PlayerData& device, int coins) {
    // With a record in the store both arguments are ignored, which is how a test restarts the game
    // on the same device. The balance under NumCoins is separate from the record's own coin
    // figure, and the two may differ.
    if (Preferences::GetString(PK::PlayerData).empty()) {
      Preferences::SetString(PK::PlayerData, device.ToJson());
      Preferences::SetInt(PK::NumCoins, coins);
    }
    // The assignment destroys the app before it, so the old services are gone before the new ones
    // are added below.
    app = std::make_unique<HeadlessApp>();
    GameObject& services = app->world().CreateObject("AppServices");
    services.AddComponent<DataManager>(config);
    playFab = &services.AddComponent<PlayFabManager>();
    facebook = &services.AddComponent<FacebookManager>();
    services.AddComponent<FacebookViews>();
    // Some tests change the scene, and the services have to live through that.
    app->world().KeepAcrossLoads(services);
    app->Step(2);
  }

  // Frames (and real time for the wire) until `done` or 8 s.
  bool Run(const std::function<bool()>& done) {
    // The limit is real time, so advancing `clock` does not use it up. The condition is tested
    // before the first frame: if it already holds, no frame runs at all.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      app->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Frames for `ms` of real time, so that answers on the wire arrive.
  void RunFor(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Run's false is dropped here, and its 8 s limit still applies, so `ms` has to stay below
    // that.
    Run([&] { return std::chrono::steady_clock::now() > until; });
  }
  FacebookView View() const { return facebook->facebookUIHandler.Shown(); }
  bool Settled() const {
    // The success view can be up while an upload is still on its way, and the service's record is
    // only worth checking after that. The Progress view does not count as settled: a test that
    // expects the question waits for it by name.
    return (View() == FacebookView::Success && !playFab->UploadInFlight()) || View() == FacebookView::Failed;
  }

  // The player presses the login button and approves the shown code on the device-login page.
  void Link(const std::string& name) {
    // Returns before the login is finished: the poll that finds the approval runs in later frames,
    // so the caller has to Run afterwards. A failed ASSERT in here leaves this helper only, not
    // the test that called it.
    facebook->LoginToFb();
    ASSERT_EQ(View(), FacebookView::Connecting);
    ASSERT_TRUE(Run([&] { return !facebook->facebookUIHandler.userCode.empty(); }));
    ASSERT_TRUE(service.AnswerDeviceCode(facebook->facebookUIHandler.userCode, name, true));
    clock.AdvanceSeconds(6);  // the poll is due
  }
  PlayerData Device() const { return DataManager::Instance->playerData(); }
  // Another device's look at the account `name`: its user data, read or changed.
  UserData CloudData(const std::string& name, const std::map<std::string, std::string>& change = {}) {
    // A client and backend of its own, outside the game's world, so the look changes nothing in
    // the running game. No frames drive it, which is why `pump` polls it by hand.
    HttpClient http{MakePlatformTransport()};
    PlayFabRestBackend backend(settings, &http);
    auto pump = [&](const std::function<bool()>& done) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
      while (!done() && std::chrono::steady_clock::now() < until) {
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(done());
    };
    std::optional<BackendSession> session;
    backend.LoginWithFacebook(service.TokenFor(name), true, [&](const BackendSession& s) { session = s; },
                              [](const OnlineError&) { ADD_FAILURE(); });
    pump([&] { return session.has_value(); });
    backend.SetSessionTicket(session ? session->sessionTicket : "");
    // With nothing to change the write counts as done already, and the second pump returns at
    // once. Otherwise the read below waits for the write, so it shows the new values.
    bool changed = change.empty();
    if (!changed) backend.UpdateUserData(change, [&](int64_t) { changed = true; }, [](const OnlineError&) { ADD_FAILURE(); });
    pump([&] { return changed; });
    std::optional<UserData> data;
    backend.GetUserData(session ? session->playFabId : "", [&](const UserData& d) { data = d; },
                        [](const OnlineError&) { ADD_FAILURE(); });
    pump([&] { return data.has_value(); });
    return data.value_or(UserData{});
  }
  std::string CloudValue(const std::string& name, const std::string& key) { return CloudData(name).values[key]; }
  void SetCloudValue(const std::string& name, const std::string& key, const std::string& value) {
    CloudData(name, {{key, value}});
  }
  // A device's data folder of its own: its preferences and credential files.
  struct DataFolder {
    explicit DataFolder(const std::filesystem::path& d)
        : prefs((std::filesystem::create_directories(d), d / "preferences.db")),
          credentials(d / "credentials.bin", d / "credentials.key") {}
    SqlitePreferences prefs;
    FileCredentialStore credentials;
  };
  // The game stops; the next StartGame runs on `folder`.
  void OnDevice(DataFolder& folder) {
    // The game stops while the old device's stores are still set, so whatever it does on the way
    // out cannot land in the new device's.
    app.reset();
    Preferences::SetStore(&folder.prefs);
    CredentialStore::SetCurrent(&folder.credentials);
  }
  // A tap on a button of the overlay on screen; false when it shows no such button.
  bool Tap(const std::string& button) {
    GameObject* overlay = app->world().Find("FacebookOverlay");
    Transform* b = overlay ? overlay->transform().Find("Panel/" + button) : nullptr;
    if (!b) return false;
    // Calls the button's listeners directly, without a touch or a raycast. It shows that the
    // button exists and what it does, not that a finger could reach it.
    b->gameObject().GetComponent<AnimatedButton>()->onClick.Invoke();
    return true;
  }
  int Stars(int level) { return Preferences::GetInt(PK::LevelStarsKey(level), 0); }

  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  ManualClock clock{*DateTime::FromParts(2026, 5, 1, 12, 0, 0)};
  std::filesystem::path dir;
  local_service::Service service{{":memory:", 0, "T1", "app", "client", 1, 420, {}}};
  OnlineSettings settings;
  GameConfiguration config;
  std::unique_ptr<HeadlessApp> app;
  // Both pointers lead into the app's world. They are stale after app.reset() until the next
  // StartGame sets them.
  PlayFabManager* playFab = nullptr;
  FacebookManager* facebook = nullptr;
};

TEST_F(CloudSaveTest, NewAccountTakesTheDeviceRecordWithTheRealBalance) {
  // The record says 250 coins and the balance says 1234. The upload has to carry the balance.
  StartGame({250, 7, {1, 2, 3, 4, 5}}, 1234);
  Link("Ann");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  EXPECT_EQ(View(), FacebookView::Success);
  // Compared as exact text: the order of the keys counts, and a record that was never reset
  // carries no "progressResets".
  EXPECT_EQ(service.PlayerDataOf("Ann"), R"({"coin":1234,"nextLevel":7,"boosterList":[1,2,3,4,5]})");
  EXPECT_EQ(GetDataSyncState(), DataSyncStateType::DataTransmitted);
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::Facebook);
  EXPECT_EQ(playFab->playFabLoginAPI().loginState, PlayfabLoginState::LoggedIn);
  EXPECT_EQ(facebook->myFbUserData.name, "Ann");
  // The secrets are in the credential store only.
  EXPECT_TRUE(credentials.Has(PK::FacebookAccessToken));
  EXPECT_TRUE(credentials.Has(PK::AuthenticationKey));
  EXPECT_FALSE(prefs.HasKey(PK::FacebookAccessToken));
  EXPECT_FALSE(prefs.HasKey(PK::AuthenticationKey));
  // Of the profile only the name the game shows is kept, with the secrets.
  EXPECT_EQ(credentials.Get(PK::FacebookUserName), "Ann");
  EXPECT_FALSE(prefs.HasKey(PK::FacebookUserData));
  // The profile picture arrives decoded.
  ASSERT_TRUE(Run([&] { return facebook->proPicSprite != nullptr; }));
  EXPECT_EQ(facebook->proPicSprite->width(), 194);
}

// One side is taken without a question when it is behind in nothing; a full tie goes to the
// server. In the fifth case the server has level 20 against 3 but 100 coins against 5,000, and in
// the last the device has 16 boosters against 15 but 4 stars against 6, so both are left to the
// player.
TEST_F(CloudSaveTest, ALinkTakesTheSideAheadOnEverythingAndAsksOtherwise) {
  // Stars are "level:stars" pairs; the server's go under "LevelStars" beside its record.
  struct Side {
    PlayerData record;
    std::vector<int> stars;
  };
  struct Case {
    const char* name;
    Side server, device;
    enum { ServerTaken, DeviceTaken, Asked } outcome;
  } cases[] = {
      {"all equal", {{900, 20, {2, 2, 2, 2, 2}}, {3, 1}}, {{900, 20, {2, 2, 2, 2, 2}}, {3, 1}}, Case::ServerTaken},
      {"server ahead on everything", {{900, 25, {9, 9, 9, 9, 9}}, {3, 3}}, {{300, 9, {1, 1, 1, 1, 1}}, {3, 1}},
       Case::ServerTaken},
      {"device ahead on everything", {{300, 5, {1, 1, 1, 1, 1}}, {1}}, {{900, 9, {2, 2, 2, 2, 2}}, {3, 2}},
       Case::DeviceTaken},
      {"a tie in levels, more coins on the device", {{1000, 20, {3, 3, 3, 3, 3}}, {3}}, {{3250, 20, {3, 3, 3, 3, 3}}, {3}},
       Case::DeviceTaken},
      {"further level, fewer coins", {{100, 20, {3, 3, 3, 3, 3}}, {}}, {{5000, 3, {3, 3, 3, 3, 3}}, {}}, Case::Asked},
      {"one more booster against more stars", {{900, 9, {3, 3, 3, 3, 3}}, {3, 3}}, {{900, 9, {3, 3, 4, 3, 3}}, {3, 1}},
       Case::Asked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts as a fresh device. Without this StartGame would keep the record of the case
    // before, and a stored token would carry its login over. The account name differs per case for
    // the same reason.
    prefs.DeleteAll();
    credentials.Delete(PK::FacebookAccessToken);
    std::string player = std::string("P ") + c.name;
    service.SetPlayerDataOf(player, c.server.record.ToJson());
    SetCloudValue(player, "LevelStars", StarsToJson(c.server.stars));
    // The list counts from 0 and levels from 1: entry 0 holds the stars of level 1.
    for (size_t n = 0; n < c.device.stars.size(); ++n) Preferences::SetInt(PK::LevelStarsKey(int(n) + 1), c.device.stars[n]);
    StartGame(c.device.record, c.device.record.coin);
    Link(player);
    if (c.outcome == Case::Asked) {
      ASSERT_TRUE(Run([&] { return View() == FacebookView::Progress; }));
      // Gives a decision made without the player time to show itself. Until the choice is made
      // neither the device nor the account may change.
      RunFor(200);
      EXPECT_EQ(View(), FacebookView::Progress);  // it stays up for the player
      EXPECT_EQ(Device(), c.device.record);
      EXPECT_EQ(service.PlayerDataOf(player), c.server.record.ToJson());
    } else {
      ASSERT_TRUE(Run([&] { return Settled(); }));
      EXPECT_EQ(View(), FacebookView::Success);
    }
    // The figures are filled in whichever way the link ends, not just when the question is shown.
    const auto& f = facebook->facebookUIHandler.syncFigures;
    EXPECT_EQ(f.serverLevel, c.server.record.nextLevel);
    EXPECT_EQ(f.serverCoins, c.server.record.coin);
    EXPECT_EQ(f.deviceLevel, c.device.record.nextLevel);
    EXPECT_EQ(f.deviceCoins, c.device.record.coin);
    if (c.outcome == Case::ServerTaken) {
      EXPECT_EQ(Device(), c.server.record);
      // Taking the server's side has to reach the balance, the stars and the stored record as well
      // as the record in memory.
      EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), c.server.record.coin);
      for (size_t n = 0; n < c.server.stars.size(); ++n) EXPECT_EQ(Stars(int(n) + 1), c.server.stars[n]);
      EXPECT_EQ(PlayerData::FromJson(Preferences::GetString(PK::PlayerData)), c.server.record);
    }
    if (c.outcome == Case::DeviceTaken) {
      EXPECT_EQ(service.PlayerDataOf(player), c.device.record.ToJson());
      EXPECT_EQ(CloudValue(player, "LevelStars"), StarsToJson(c.device.stars));
      EXPECT_EQ(Device(), c.device.record);
    }
    if (c.outcome != Case::Asked) {
      EXPECT_EQ(GetDataSyncState(), DataSyncStateType::DataTransmitted);
    }
  }
}

// Run once for each answer. The two devices share an account but not a folder, and the side that
// is not chosen must leave nothing behind.
TEST_F(CloudSaveTest, TheChosenSideIsTakenWholeAfterItsConfirmation) {
  // Device A (level 20, 100 coins) links first; device B (level 3, 5,000 coins) then links to the
  // same account from a data folder of its own.
  const PlayerData a{100, 20, {4, 4, 4, 4, 4}}, b{5000, 3, {1, 1, 1, 1, 1}};
  for (TransmissionType choice : {TransmissionType::ServerToDevice, TransmissionType::DeviceToServer}) {
    SCOPED_TRACE(static_cast<int>(choice));
    // Each answer gets its own account, as the first pass leaves its result on the service.
    const std::string player = "Mo " + std::to_string(static_cast<int>(choice));
    DataFolder folderA(dir / ("a" + player)), folderB(dir / ("b" + player));
    OnDevice(folderA);
    Preferences::SetInt(PK::LevelStarsKey(1), 3);
    StartGame(a, a.coin);
    Link(player);
    // The account is new, so this link puts A's record and stars there without a question.
    ASSERT_TRUE(Run([&] { return Settled(); }));
    ASSERT_EQ(View(), FacebookView::Success);

    OnDevice(folderB);
    Preferences::SetInt(PK::LevelStarsKey(1), 1);
    Preferences::SetInt(PK::LevelStarsKey(2), 2);
    StartGame(b, b.coin);
    Link(player);
    ASSERT_TRUE(Run([&] { return View() == FacebookView::Progress; }));
    app->Step(3);
    const auto& f = facebook->facebookUIHandler.syncFigures;
    // Boosters and stars are shown as sums: 5 x 4 = 20 against 5 x 1 = 5, and 3 against 1 + 2 = 3.
    // The stars tie, while level and coins point opposite ways, so the player has to decide.
    EXPECT_EQ((std::vector<int>{f.serverLevel, f.serverCoins, f.serverBoosters, f.serverStars}),
              (std::vector<int>{20, 100, 20, 3}));
    EXPECT_EQ((std::vector<int>{f.deviceLevel, f.deviceCoins, f.deviceBoosters, f.deviceStars}),
              (std::vector<int>{3, 5000, 5, 3}));
    const char* button = choice == TransmissionType::ServerToDevice ? "ServerButton" : "DeviceButton";
    // The confirmation's close goes back to the choice; nothing is applied until "Sure".
    ASSERT_TRUE(Tap(button));
    app->Step(2);
    ASSERT_EQ(View(), FacebookView::Confirmation);
    ASSERT_TRUE(Tap("CloseButton"));
    app->Step(2);
    ASSERT_EQ(View(), FacebookView::Progress);
    EXPECT_EQ(Device(), b);
    ASSERT_TRUE(Tap(button));
    app->Step(2);
    // Counted just before "Sure", so that the difference below is that tap's alone. If the double
    // tap were taken twice, the device's choice would show two uploads instead of one.
    const int uploads = service.UpdateCount();
    ASSERT_TRUE(Tap("SureButton"));
    Tap("SureButton");  // a second tap in the same frame does nothing more
    ASSERT_TRUE(Run([&] { return Settled(); }));
    RunFor(100);
    EXPECT_EQ(service.UpdateCount(), uploads + (choice == TransmissionType::DeviceToServer ? 1 : 0));
    EXPECT_EQ(View(), FacebookView::Success);
    const PlayerData& kept = choice == TransmissionType::ServerToDevice ? a : b;
    EXPECT_EQ(Device(), kept);
    EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), kept.coin);
    EXPECT_EQ(service.PlayerDataOf(player), kept.ToJson());
    // Whole means no mixing by level. Merged stars would be [3,2]; instead the server's choice
    // wipes level 2 on the device, and the device's choice lowers level 1 on the account to 1.
    EXPECT_EQ(Stars(1), choice == TransmissionType::ServerToDevice ? 3 : 1);
    EXPECT_EQ(Stars(2), choice == TransmissionType::ServerToDevice ? 0 : 2);
    EXPECT_EQ(CloudValue(player, "LevelStars"), choice == TransmissionType::ServerToDevice ? "[3]" : "[1,2]");
    // The app uses the stores in these folders, and the folders are destroyed at the end of this
    // pass, so it has to go first.
    app.reset();
  }
}

// Periodic uploads are merged, not written over. Level and stars keep the better value of the two,
// while coins add up the changes that each device made since the last common state.
TEST_F(CloudSaveTest, AStaleDeviceNeverLowersTheAccount) {
  // Devices A and B linked at level 10; A wins 6 (its coins spent down to 200), then B, which
  // has not heard of them, wins 3 (its coins up to 280) and uploads. A new install restores it.
  config.SyncDataLevelGap = 3;
  const PlayerData start{250, 10, {3, 3, 3, 3, 3}};
  DataFolder folderA(dir / "a"), folderB(dir / "b"), folderC(dir / "c");
  // Wins `wins` levels in a row from wherever the device stands. The balance changes right after
  // the first win, so it is in place before the third win triggers the first upload.
  auto play = [&](int wins, int stars, int coins) {
    for (int i = 0; i < wins; ++i) {
      clock.AdvanceSeconds(30);
      ASSERT_TRUE(DataManager::Instance->RecordLevelWon(Device().nextLevel, 100, stars));
      playFab->OnLevelWon();
      ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight(); }));
      if (i == 0) Preferences::SetInt(PK::NumCoins, coins);
    }
  };
  // A's link creates the account's record. B then links with equal figures, a full tie, and so
  // settles without a question.
  for (DataFolder* f : {&folderA, &folderB}) {
    OnDevice(*f);
    for (int n = 1; n <= 9; ++n) Preferences::SetInt(PK::LevelStarsKey(n), 2);
    StartGame(start, start.coin);
    Link("Nia");
    ASSERT_TRUE(Run([&] { return Settled(); }));
    ASSERT_EQ(View(), FacebookView::Success);
  }
  OnDevice(folderA);
  // The folder already holds a linked record, so this is a restart and `start` is not used.
  StartGame(start, start.coin);
  play(6, 3, 200);
  // Ten plus six wins. The sixth win falls on the interval of three, so the account is up to date
  // here.
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Nia"))->nextLevel, 16);
  OnDevice(folderB);
  StartGame(start, start.coin);
  Preferences::SetInt(PK::LevelStarsKey(4), 3);  // better than A on one level
  play(3, 1, 280);
  auto server = PlayerData::FromJson(service.PlayerDataOf("Nia"));
  ASSERT_TRUE(server);
  EXPECT_EQ(server->nextLevel, 16);
  // From the shared 250, A spent 50 and B gained 30: 250 - 50 + 30 = 230. Keeping the newest
  // figure would give 280, keeping the lowest 200.
  EXPECT_EQ(server->coin, 230);  // A's spending and B's gain both count
  // Fifteen levels: the first nine at 2 stars apart from B's 3 on level 4, then A's six wins at 3.
  // B's single stars on levels 10 to 12 do not lower them.
  EXPECT_EQ(CloudValue("Nia", "LevelStars"), "[2,2,2,3,2,2,2,2,2,3,3,3,3,3,3]");
  // B took what A had won.
  EXPECT_EQ(Device().nextLevel, 16);
  EXPECT_EQ(Stars(12), 3);
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), 230);
  EXPECT_EQ(playFab->SyncStatus(), CloudSyncStatus::Synced);

  OnDevice(folderC);
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  Link("Nia");
  // Its 250 starting coins are more than the account's: the player is asked, and keeps the cloud's.
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Progress; }));
  app->Step(2);
  ASSERT_TRUE(Tap("ServerButton"));
  app->Step(2);
  ASSERT_TRUE(Tap("SureButton"));
  ASSERT_TRUE(Run([&] { return Settled(); }));
  EXPECT_EQ(Device().nextLevel, 16);
  EXPECT_EQ(Stars(4), 3);
  EXPECT_EQ(Stars(15), 3);
}

TEST_F(CloudSaveTest, AResetIsNeverUndoneByACopyMadeBeforeIt) {
  // The record reset more often wins whole, whatever the figures; at the same count the player
  // is asked when each side has more of something.
  struct Case {
    const char* name;
    int serverLevel, serverResets, deviceLevel, deviceResets;
    bool serverWins, asked = false;
  } cases[] = {{"device reset since", 12, 0, 2, 1, false},
               {"server reset since", 3, 2, 15, 1, true},
               {"same count", 4, 1, 9, 1, false, true}};
  // In the first case the server is far ahead, at level 12 against 2 and with 900 coins against
  // 300, and still loses, because the device has one reset more. The second is the reverse. In the
  // third the counts match, so the device's further level against the server's coins and boosters
  // brings up the question.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    credentials.Delete(PK::FacebookAccessToken);
    std::string player = std::string("R ") + c.name;
    // Written by hand and without any stars beside it, which matters for the star checks below.
    service.SetPlayerDataOf(player, "{\"coin\":900,\"nextLevel\":" + std::to_string(c.serverLevel) +
                                        ",\"boosterList\":[9,9,9,9,9],\"progressResets\":" +
                                        std::to_string(c.serverResets) + "}");
    Preferences::SetInt(PK::LevelStarsKey(1), 1);
    Preferences::SetInt(PK::LevelStarsKey(10), 2);  // won on the device before the server's reset
    Preferences::SetInt(PK::LevelScoreKey(10), 400);
    PlayerData device{250, c.deviceLevel, {1, 1, 1, 1, 1}};
    device.progressResets = c.deviceResets;
    StartGame(device, 300);
    Link(player);
    if (c.asked) {
      ASSERT_TRUE(Run([&] { return View() == FacebookView::Progress; }));
      RunFor(100);
      EXPECT_EQ(View(), FacebookView::Progress);
      EXPECT_EQ(Device(), device);
      continue;
    }
    ASSERT_TRUE(Run([&] { return Settled(); }));
    EXPECT_EQ(View(), FacebookView::Success);
    auto server = PlayerData::FromJson(service.PlayerDataOf(player));
    ASSERT_TRUE(server);
    if (c.serverWins) {
      EXPECT_EQ(Device().nextLevel, c.serverLevel);
      EXPECT_EQ(Device().progressResets, c.serverResets);
      // The account carries no star list, so the levels below its level 3 are given 3 stars, in
      // place of the 1 the device had.
      EXPECT_EQ(Stars(1), 3) << "below the restored level";
      EXPECT_EQ(Stars(10), 0) << "won before the server's reset";
      EXPECT_FALSE(Preferences::HasKey(PK::LevelScoreKey(10)));
    } else {
      EXPECT_EQ(server->nextLevel, c.deviceLevel);
      EXPECT_EQ(server->progressResets, c.deviceResets);
      EXPECT_EQ(Device().nextLevel, c.deviceLevel);
      // When the device wins, its own stars stay as they are, even on level 10, which is beyond
      // its present level 2.
      EXPECT_EQ(Stars(10), 2);
    }
  }
}

TEST_F(CloudSaveTest, AResetWhileLoggedInGoesUpAtOnceAndKeepsCoinsAndBoosters) {
  StartGame({250, 12, {2, 0, 4, 1, 5}}, 500);
  for (int n = 1; n <= 11; ++n) {
    Preferences::SetInt(PK::LevelStarsKey(n), 2);
    Preferences::SetInt(PK::LevelScoreKey(n), 1000 + n);
  }
  Preferences::SetInt(PK::LastSelectedLevel, 11);
  // These two keys also belong to the old progress. They are set here so that the test can see the
  // reset remove them.
  Preferences::SetInt(PK::UnlockedNextLevel, 1);
  Link("Kim");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  ASSERT_EQ(PlayerData::FromJson(service.PlayerDataOf("Kim"))->nextLevel, 12);

  int told = 0;
  Connection c = DataManager::Instance->ProgressWasReset.Connect([&] { ++told; });
  ASSERT_TRUE(DataManager::Instance->ResetProgress());
  EXPECT_EQ(told, 1);
  // Only the level and the reset count change. The record keeps its own 250 coins, and the
  // separate balance stays at 500.
  PlayerData expected{250, 1, {2, 0, 4, 1, 5}};
  expected.progressResets = 1;
  EXPECT_EQ(Device(), expected);
  EXPECT_EQ(*PlayerData::FromJson(Preferences::GetString(PK::PlayerData)), expected) << "stored, not only in memory";
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), 500);
  for (int n = 1; n <= 11; ++n) {
    EXPECT_FALSE(Preferences::HasKey(PK::LevelStarsKey(n))) << n;
    EXPECT_FALSE(Preferences::HasKey(PK::LevelScoreKey(n))) << n;
  }
  EXPECT_FALSE(Preferences::HasKey(PK::LastSelectedLevel));
  EXPECT_FALSE(Preferences::HasKey(PK::UnlockedNextLevel));

  clock.AdvanceSeconds(30);
  // Called by hand, as ResetProgress itself only raises the signal the test listens to above. The
  // upload has to go without any win being counted towards the interval.
  playFab->OnProgressReset();
  ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight(); }));
  // The balance of 500 goes up, and the lower level replaces 12 on the account. The reset count
  // goes with it, and that is what stops the two being merged back to the higher level.
  EXPECT_EQ(service.PlayerDataOf("Kim"), R"({"coin":500,"nextLevel":1,"boosterList":[2,0,4,1,5],"progressResets":1})");
}

TEST_F(CloudSaveTest, AccountWithoutARecordIsTreatedAsNew) {
  service.SetPlayerDataOf("Cy", "");
  StartGame({250, 4, {3, 3, 3, 3, 3}}, 250);
  Link("Cy");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  EXPECT_EQ(View(), FacebookView::Success);
  // The device's level 4 arrives on the account without a question being put to the player.
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Cy"))->nextLevel, 4);
}

TEST_F(CloudSaveTest, FaultsDuringALinkEndInTheFailedViewWithProgressKept) {
  struct Case {
    const char* name;
    Fault fault;
    const char* path;
  } cases[] = {
      {"login 5xx", Fault::ServerError, "/Client/LoginWithFacebook"},
      {"login malformed", Fault::Malformed, "/Client/LoginWithFacebook"},
      {"login dropped", Fault::Drop, "/Client/LoginWithFacebook"},
      {"login slower than the request time-out", Fault::Slow, "/Client/LoginWithFacebook"},
      {"download malformed", Fault::Malformed, "/Client/GetUserData"},
      {"download dropped", Fault::Drop, "/Client/GetUserData"},
      {"profile 5xx", Fault::ServerError, "/v23.0/me"},
      {"poll dropped", Fault::Drop, "/v23.0/device/login_status"},
  };
  const PlayerData device{250, 6, {2, 2, 2, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    credentials.Delete(PK::FacebookAccessToken);
    std::string player = std::string("F ") + c.name;
    // Chosen to differ from the device in every figure: had any part of it been applied, the
    // level, the coins, the boosters or the stars would show it.
    service.SetPlayerDataOf(player, R"({"coin":5,"nextLevel":30,"boosterList":[0,0,0,0,0]})");
    StartGame(device, 410);
    // Injected after the start, for one request on this path. The 2.5 s delay is longer than the
    // fixture's 1.5 s time-out, which is what makes the slow row fail.
    service.InjectFault(c.fault, 1, 2.5, c.path);
    Link(player);
    ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
    EXPECT_EQ(Device(), device);
    EXPECT_EQ(Preferences::GetString(PK::PlayerData), device.ToJson());
    EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), 410);
    // A restored level 30 without a star list would have given stars to the levels below it, so 0
    // shows that nothing was applied halfway.
    EXPECT_EQ(Stars(1), 0);
    // Faults belong to the service, which outlives the case, so they are taken away before the
    // next one.
    service.ClearFaults();
  }
}

TEST_F(CloudSaveTest, ServerRecordThatDoesNotParseNeverReplacesTheDevice) {
  // The coins are text where a number belongs. The level beside them can be read, but the record
  // is refused as a whole, so 99 must not get through.
  service.SetPlayerDataOf("Di", R"({"coin":"lots","nextLevel":99})");
  StartGame({250, 3, {3, 3, 3, 3, 3}}, 250);
  Link("Di");
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
  EXPECT_EQ(facebook->facebookUIHandler.failure, FacebookUIHandler::Failure::DamagedCloudCopy);
  EXPECT_EQ(Device().nextLevel, 3);
  EXPECT_EQ(Stars(1), 0);
}

// A record whose figures lie outside the game's own ranges is damaged: it is refused whole,
// never taken at the nearest value inside.
TEST_F(CloudSaveTest, ServerRecordOutsideTheGamesRangesIsRefusedAndTheDeviceKept) {
  // Most rows break one figure and keep the rest ordinary. The limits are met closely: 1000
  // boosters is one above the 999 accepted below, and 2147483648 coins is one above the 2147483647
  // accepted there.
  const char* const records[] = {
      R"({"coin":1e30,"nextLevel":20,"boosterList":[1e12,1e12,1e12,1e12,1e12]})",
      R"({"coin":-5,"nextLevel":20,"boosterList":[3,3,3,3,3]})",
      R"({"coin":900,"nextLevel":20,"boosterList":[3,3,1000,3,3]})",
      R"({"coin":900,"nextLevel":20,"boosterList":[3,-1,3,3,3]})",
      R"({"coin":900,"nextLevel":2000000000,"boosterList":[3,3,3,3,3]})",
      R"({"coin":2147483648,"nextLevel":20,"boosterList":[3,3,3,3,3]})",
  };
  const PlayerData device{500, 3, {2, 2, 2, 2, 2}};
  int n = 0;
  for (const char* record : records) {
    SCOPED_TRACE(record);
    // A new account for each row. The device's store is not wiped in between, since a refusal must
    // leave it as it was, and the checks below would notice if it did not.
    const std::string name = "Hostile" + std::to_string(++n);
    service.SetPlayerDataOf(name, record);
    StartGame(device, 500);
    Link(name);
    ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
    EXPECT_EQ(facebook->facebookUIHandler.failure, FacebookUIHandler::Failure::DamagedCloudCopy) << "told as damage";
    EXPECT_EQ(Device(), device);
    EXPECT_EQ(Preferences::GetInt(PK::NumCoins, 0), 500);
    EXPECT_EQ(Stars(1), 0);
  }
  // And a record at the ends of the ranges is taken.
  service.SetPlayerDataOf("Edge", R"({"coin":2147483647,"nextLevel":20,"boosterList":[999,0,999,0,999]})");
  StartGame(device, 500);
  Link("Edge");
  // The device has more of two boosters: the player is asked, and takes the cloud's.
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Progress; }));
  app->Step(2);
  ASSERT_TRUE(Tap("ServerButton"));
  app->Step(2);
  ASSERT_TRUE(Tap("SureButton"));
  ASSERT_TRUE(Run([&] { return Settled(); }));
  // The zeros are taken as well, although the device had 2 of those boosters: a record inside the
  // ranges is applied as it stands.
  EXPECT_EQ(Device().boosterList, (std::vector<int>{999, 0, 999, 0, 999}));
}

TEST_F(CloudSaveTest, TimeOutThenLateAnswerLogsOutAndChangesNothingElse) {
  // Raised above the 1 s delay of the fault, so the request itself survives. What runs out is the
  // login's own limit of 10 s, which is measured on the game's clock.
  settings.requestTimeoutSeconds = 5;
  StartGame({250, 8, {3, 3, 3, 3, 3}}, 250);
  service.InjectFault(Fault::Slow, 1, 1.0, "/Client/LoginWithFacebook");
  Link("Ed");
  // The clock may only jump once the game login is under way; in this state Facebook has answered
  // and the game backend has not.
  ASSERT_TRUE(Run([&] { return GetDataSyncState() == DataSyncStateType::FbLoggedIn; }));
  clock.AdvanceSeconds(10.5);  // no answer within 10 s
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
  EXPECT_EQ(playFab->playFabLoginAPI().loginState, PlayfabLoginState::TimeOut);
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::None);
  // The late success logs Facebook out, and neither uploads nor downloads.
  ASSERT_TRUE(Run([&] { return !facebook->IsFbLoggedIn(); }));
  // More frames, in which an unwanted upload or change of view would come out.
  app->Step(30);
  EXPECT_EQ(View(), FacebookView::Failed);
  EXPECT_EQ(playFab->playFabLoginAPI().loginState, PlayfabLoginState::TimeOut);
  EXPECT_EQ(service.UpdateCount(), 0);
  EXPECT_EQ(Device().nextLevel, 8);
}

TEST_F(CloudSaveTest, RetryAfterATimeOutGoesOnWhenTheFirstAnswerComesLate) {
  settings.requestTimeoutSeconds = 5;
  StartGame({250, 8, {3, 3, 3, 3, 3}}, 250);
  // Slow enough that the retry has begun before this answer arrives, and still within the 5 s the
  // request may take.
  service.InjectFault(Fault::Slow, 1, 1.5, "/Client/LoginWithFacebook");
  Link("Kit");
  ASSERT_TRUE(Run([&] { return GetDataSyncState() == DataSyncStateType::FbLoggedIn; }));
  clock.AdvanceSeconds(10.5);
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
  // The retry is polling when the first login's answer arrives; that answer changes nothing.
  facebook->LoginToFb();
  ASSERT_TRUE(Run([&] { return !facebook->facebookUIHandler.userCode.empty(); }));
  // Real time beyond the 1.5 s delay, so the first login's answer has arrived by the end of it,
  // while the new code is still waiting for approval.
  RunFor(1700);
  EXPECT_EQ(View(), FacebookView::Connecting);
  ASSERT_TRUE(service.AnswerDeviceCode(facebook->facebookUIHandler.userCode, "Kit", true));
  clock.AdvanceSeconds(6);
  ASSERT_TRUE(Run([&] { return Settled(); }));
  EXPECT_EQ(View(), FacebookView::Success);
  // The late answer must not log out the retry either: the second login runs through to a finished
  // link.
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::Facebook);
  EXPECT_EQ(GetDataSyncState(), DataSyncStateType::DataTransmitted);
}

TEST_F(CloudSaveTest, ConnectingViewCanBeLeftAndItsCodeExpires) {
  const std::string version = "/" + OnlineSettings{}.graphVersion;
  const std::string polls = version + "/device/login_status", codes = version + "/device/login";
  enum class Leave { Cancel, SceneChange, CodeExpires };
  for (Leave leave : {Leave::Cancel, Leave::SceneChange, Leave::CodeExpires}) {
    SCOPED_TRACE(static_cast<int>(leave));
    prefs.DeleteAll();
    StartGame({250, 4, {3, 3, 3, 3, 3}}, 250);
    app->world().RegisterScene("Other", [](World&) {});
    // The service lives through all the passes, so its count of codes grows and has to be compared
    // with the value at the start of each.
    const int codesBefore = service.ArrivedCount(codes);
    facebook->LoginToFb();
    ASSERT_TRUE(Run([&] { return !facebook->facebookUIHandler.userCode.empty(); }));
    clock.AdvanceSeconds(6);
    ASSERT_TRUE(Run([&] { return service.ArrivedCount(polls) > 0; }));
    // Leaves time for the answer to come back, so the view is left in the middle of polling and
    // not during its first request.
    RunFor(100);
    ASSERT_NE(app->world().Find("FacebookOverlay"), nullptr);
    switch (leave) {
      case Leave::Cancel: ASSERT_TRUE(Tap("CancelButton")); break;
      case Leave::SceneChange: app->world().LoadSceneImmediate("Other"); break;
      // One second past the lifetime of a code, with no answer from the player.
      case Leave::CodeExpires: clock.AdvanceSeconds(421); break;
    }
    RunFor(100);
    // Taken after another 100 ms, so a request already on the wire when the view was left is still
    // counted as before.
    const int pollsAfter = service.ArrivedCount(polls);
    // Five minutes of game time, in steps long enough for a poll that was still running to fall
    // due in each.
    for (int i = 0; i < 5; ++i) {  // nothing more is asked, however long the player waits
      clock.AdvanceSeconds(60);
      RunFor(30);
    }
    EXPECT_EQ(service.ArrivedCount(polls), pollsAfter);
    // One code in the whole pass: neither leaving nor expiry asks for a new one by itself.
    EXPECT_EQ(service.ArrivedCount(codes), codesBefore + 1);
    EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::None);
    // Cancel and a change of scene take the overlay away by themselves. An expired code leaves the
    // failed view up, and that one has to be closed by the player.
    if (leave == Leave::CodeExpires) {
      EXPECT_EQ(View(), FacebookView::Failed);  // with its retry and close
      ASSERT_TRUE(Tap("CloseButton"));
      app->Step(2);
    }
    EXPECT_EQ(View(), FacebookView::None);
    EXPECT_EQ(app->world().Find("FacebookOverlay"), nullptr);  // nothing left to take the taps
    app.reset();
    service.ClearFaults();
  }
}

TEST_F(CloudSaveTest, RetryFromTheFailedViewRunsTheWholeLoginAgain) {
  StartGame({250, 2, {3, 3, 3, 3, 3}}, 250);
  // The fault covers one request, so the upload of the retry below goes through.
  service.InjectFault(Fault::ServerError, 1, 0, "/Client/UpdateUserData");
  Link("Flo");
  // The first upload of a new account fails: the overlay does not stay up, retry is offered.
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
  // Both logins are done but the data never arrived, so the state has to stop short of
  // DataTransmitted.
  EXPECT_EQ(GetDataSyncState(), DataSyncStateType::PlayfabLoggedIn);
  Link("Flo");  // the failed view's retry
  ASSERT_TRUE(Run([&] { return Settled(); }));
  EXPECT_EQ(View(), FacebookView::Success);
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Flo"))->nextLevel, 2);
}

TEST_F(CloudSaveTest, PeriodicUploadEveryThirdWinWhileLoggedIn) {
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  Link("Gus");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  // Linking a new account uploads once already, so the periodic uploads are counted from here.
  int base = service.UpdateCount();
  for (int win = 1; win <= 9; ++win) {
    SCOPED_TRACE(win);
    ASSERT_TRUE(DataManager::Instance->RecordLevelWon(win, 100, 2));
    clock.AdvanceSeconds(30);
    playFab->OnLevelWon();
    // Whole-number division gives the steps: 0 after wins 1 and 2, 1 after win 3, 3 after win 9.
    // Equality rather than "at least" means that an upload too many fails this pass or the next.
    int expected = base + win / 3;
    ASSERT_TRUE(Run([&] { return service.UpdateCount() == expected && !playFab->UploadInFlight(); }));
    EXPECT_EQ(Preferences::GetInt(PK::LevelWonCount, 0), win);
  }
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Gus"))->nextLevel, 10);
}

TEST_F(CloudSaveTest, PeriodicUploadFaultsKeepTheLinkAndTheProgress) {
  // Every win now tries to upload, so each fault in the loop meets one win.
  config.SyncDataLevelGap = 1;
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  Link("Hal");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  for (Fault f : {Fault::Slow, Fault::ServerError, Fault::Malformed, Fault::Drop}) {
    service.InjectFault(f, 1, 2.5, "/Client/UpdateUserData");
    PlayerData before = Device();
    ASSERT_TRUE(DataManager::Instance->RecordLevelWon(before.nextLevel, 100, 2));
    clock.AdvanceSeconds(30);
    playFab->OnLevelWon();
    ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight(); }));
    // The win counts on the device whatever happened to its upload.
    EXPECT_EQ(Device().nextLevel, before.nextLevel + 1);
    EXPECT_EQ(GetDataSyncState(), DataSyncStateType::DataTransmitted);
    EXPECT_EQ(View(), FacebookView::Success);  // no overlay; the settings say it
    EXPECT_EQ(playFab->SyncStatus(), CloudSyncStatus::NotSynced);
  }
  // Expired tokens fail the login again too: the link stays, the upload waits.
  service.ExpireTokens();
  ASSERT_TRUE(DataManager::Instance->RecordLevelWon(Device().nextLevel, 100, 2));
  clock.AdvanceSeconds(30);
  playFab->OnLevelWon();
  ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight() && playFab->SyncStatus() == CloudSyncStatus::NotSynced; }));
  // Four wins in the loop and one after it, from level 1. The account below still has the level 1
  // of the link, as none of the five got through.
  EXPECT_EQ(Device().nextLevel, 6);
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Hal"))->nextLevel, 1);
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::Facebook);
  EXPECT_TRUE(facebook->IsFbLoggedIn());
}

TEST_F(CloudSaveTest, AnExpiredSessionLogsInAgainOnceThenTheUploadWaits) {
  config.SyncDataLevelGap = 2;
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  Link("Ola");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  // Spoils just the session ticket in the stored login. The Facebook token beside it stays good,
  // so a new login can still succeed.
  auto expireSession = [&] {
    auto auth = PlayFabAuthentication::FromJson(credentials.Get(PK::AuthenticationKey).value_or(""));
    ASSERT_TRUE(auth);
    auth->ClientSessionTicket = "expired-ticket";
    credentials.Set(PK::AuthenticationKey, auth->ToJson());
  };
  auto win = [&] {
    ASSERT_TRUE(DataManager::Instance->RecordLevelWon(Device().nextLevel, 100, 2));
    clock.AdvanceSeconds(30);
    playFab->OnLevelWon();
    // The new login before the upload also has to be over, so the status is waited for along with
    // the upload itself.
    ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight() && playFab->SyncStatus() != CloudSyncStatus::Uploading; }));
  };
  auto cloudLevel = [&] { return PlayerData::FromJson(service.PlayerDataOf("Ola"))->nextLevel; };
  // The session expired: a new login with the stored token, and the upload goes.
  expireSession();
  win();
  win();
  // The interval is 2, so the second win uploads, and level 1 plus two wins makes 3.
  EXPECT_EQ(cloudLevel(), 3);
  EXPECT_EQ(playFab->SyncStatus(), CloudSyncStatus::Synced);
  // Expired again, and the new login fails too: not synced, the upload waits.
  expireSession();
  service.InjectFault(Fault::ServerError, 1, 0, "/Client/LoginWithFacebook");
  win();
  win();
  // The device has reached level 5, but the account stays at 3 until an upload gets through.
  EXPECT_EQ(cloudLevel(), 3);
  EXPECT_EQ(playFab->SyncStatus(), CloudSyncStatus::NotSynced);
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::Facebook);
  // The waiting upload goes with the very next win, without waiting for the interval...
  service.InjectFault(Fault::ServerError, 1, 0, "/Client/LoginWithFacebook");
  win();
  EXPECT_EQ(playFab->SyncStatus(), CloudSyncStatus::NotSynced);
  // ...or with the settings' retry.
  playFab->RetrySync();
  ASSERT_TRUE(Run([&] { return playFab->SyncStatus() == CloudSyncStatus::Synced; }));
  // A single retry brings up all the waiting wins, as it sends the record as it is now: 1 + 2 + 2
  // + 1 = 6.
  EXPECT_EQ(cloudLevel(), 6);
}

TEST_F(CloudSaveTest, SecondUploadWhileOneIsInFlightSendsTheNewestRecord) {
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  Link("Ivy");
  ASSERT_TRUE(Run([&] { return Settled(); }));
  // Delayed by 0.5 s, well inside the 1.5 s time-out: the first upload succeeds, only late.
  service.InjectFault(Fault::Slow, 1, 0.5, "/Client/UpdateUserData");
  clock.AdvanceSeconds(30);
  playFab->SendPlayerDataIfLogin();
  // Without this the second call might find nothing in flight, and the test would pass without
  // having tried the overlap.
  ASSERT_TRUE(playFab->UploadInFlight());
  ASSERT_TRUE(DataManager::Instance->RecordLevelWon(1, 100, 3));
  playFab->SendPlayerDataIfLogin();
  // The game has to count as uploading until the second record has gone too, otherwise this wait
  // would end with level 1 on the account.
  ASSERT_TRUE(Run([&] { return !playFab->UploadInFlight(); }));
  EXPECT_EQ(PlayerData::FromJson(service.PlayerDataOf("Ivy"))->nextLevel, 2);
}

TEST_F(CloudSaveTest, LoggedOutPlayerNeverUploadsNorCounts) {
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  // Twice the interval of 3, so uploads would be due if these wins counted. The count also has to
  // stay at 0, so that a later link does not start partway through an interval.
  for (int i = 0; i < 6; ++i) playFab->OnLevelWon();
  app->Step(10);
  EXPECT_EQ(Preferences::GetInt(PK::LevelWonCount, 0), 0);
  EXPECT_EQ(service.UpdateCount(), 0);
}

TEST_F(CloudSaveTest, RestartAfterAKillDuringALinkLeavesThePlayerLoggedOut) {
  // Both states lie between the first login and the finished transfer, as if the game had been
  // stopped there. They are written before StartGame, because the clean-up happens as the services
  // start.
  for (auto state : {DataSyncStateType::FbLoggedIn, DataSyncStateType::PlayfabLoggedIn}) {
    prefs.DeleteAll();
    credentials.Set(PK::FacebookAccessToken, "EAALold");
    credentials.Set(PK::AuthenticationKey, R"({"ClientSessionTicket":"t","PlayFabId":"p"})");
    Preferences::SetInt(PK::LoginType, 1);
    SetDataSyncState(state);
    StartGame({250, 5, {3, 3, 3, 3, 3}}, 250);
    EXPECT_FALSE(credentials.Has(PK::FacebookAccessToken));
    EXPECT_FALSE(credentials.Has(PK::AuthenticationKey));
    EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::None);
    EXPECT_EQ(GetDataSyncState(), DataSyncStateType::None);
    // Only the login is dropped; the progress on the device stays.
    EXPECT_EQ(Device().nextLevel, 5);
  }
}

TEST_F(CloudSaveTest, AProfileKeptInThePreferencesMovesOverAsItsNameOnly) {
  credentials.Set(PK::FacebookAccessToken, "EAALold");
  Preferences::SetInt(PK::LoginType, 1);
  // Marks the link as complete. With one of the earlier states the start would clear the login,
  // and there would be no name left to move.
  SetDataSyncState(DataSyncStateType::DataTransmitted);
  Preferences::SetString(PK::FacebookUserData, R"({"id":"7","name":"Ann Lee","email":"ann@example.com"})");
  StartGame({250, 5, {3, 3, 3, 3, 3}}, 250);
  EXPECT_FALSE(prefs.HasKey(PK::FacebookUserData));
  EXPECT_EQ(credentials.Get(PK::FacebookUserName), "Ann Lee");
  EXPECT_EQ(facebook->myFbUserData.name, "Ann Lee");
  facebook->LogoutToFb();
  // The name is kept with the secrets and has to go with them at logout.
  EXPECT_FALSE(credentials.Has(PK::FacebookUserName));
}

TEST_F(CloudSaveTest, DeclinedDeviceLoginShowsTheFailedView) {
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  facebook->LoginToFb();
  ASSERT_TRUE(Run([&] { return !facebook->facebookUIHandler.userCode.empty(); }));
  // The last argument is the player's answer on the approval page: here the code is refused. The
  // game learns of it with its next poll, once the clock has moved on.
  ASSERT_TRUE(service.AnswerDeviceCode(facebook->facebookUIHandler.userCode, "Jo", false));
  clock.AdvanceSeconds(6);
  ASSERT_TRUE(Run([&] { return View() == FacebookView::Failed; }));
  EXPECT_EQ(DataManager::Instance->LoginType(), LoginType::None);
}

TEST_F(CloudSaveTest, SuccessViewReloadsEverySceneButTheFirst) {
  StartGame({250, 1, {3, 3, 3, 3, 3}}, 250);
  int builds = 0;
  app->world().RegisterScene("First", [](World&) {});
  app->world().RegisterScene("Other", [&](World&) { ++builds; });
  // This name is shared by the whole process, not by one world, so it is cleared at the end of the
  // test to keep it away from the others.
  FacebookManager::FirstSceneName() = "First";
  app->world().LoadSceneImmediate("First");
  // The success view is raised directly, as no link is needed to test what closing it does.
  facebook->facebookUIHandler.ActiveFacebookSucessPopup();
  facebook->OnSuccessViewClosed();
  app->Step(2);
  EXPECT_EQ(View(), FacebookView::None);
  EXPECT_EQ(builds, 0);
  app->world().LoadSceneImmediate("Other");
  facebook->OnSuccessViewClosed();
  app->Step(2);
  // One build from loading the scene above and one from the reload when the view closes.
  EXPECT_EQ(builds, 2);
  FacebookManager::FirstSceneName().clear();
}

}  // namespace
}  // namespace bg
