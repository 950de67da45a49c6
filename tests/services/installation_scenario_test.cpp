// The remote configuration's installation against the local installations service on loopback:
// registered once and kept, its auth token renewed when it runs out, registered anew when the
// service no longer takes it, and a refused or malformed registration leaving the content's
// values with nothing stored. Its tokens never reach the log or the preferences store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "installation_routes.h"
#include "level/preference_keys.h"
#include "analytics_routes.h"
#include "local_service.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/credentials.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"
#include "services/firebase_manager.h"
#include "services/game_data.h"

namespace bg {
namespace {

using local_service::Fault;

constexpr const char* kLoaded = "Fetch completed successfully!";
constexpr const char* kFailed = "Fetch failed for unknown reason";

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service.InstallationService().SetApiKey("install-api-key-c4d");
    service.Analytics().SetRemoteValue("chestreward_open_data", R"({"ChestOpenLevelInterval":7})");
    settings.remoteConfigBaseUrl = settings.installationsBaseUrl = service.BaseUrl();
    settings.firebaseProjectId = "bubble-grove";
    settings.firebaseApiKey = "install-api-key-c4d";
    settings.firebaseAppId = "1:1234:web:c4d";
    service.InstallationService().SetAppId(settings.firebaseAppId);
    settings.requestTimeoutSeconds = 2;
    HttpClient::SetCurrent(&http);
    Preferences::SetStore(&prefs);
    Clock::SetCurrent(&clock);
    CredentialStore::SetCurrent(&credentials);
    oldSink = Log::SetSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    Log::SetMinimumLevel(LogLevel::Debug);  // no line may carry a token, at any level
  }
  void TearDown() override {
    Stop();
    Log::SetMinimumLevel(LogLevel::Info);
    Log::SetSink(oldSink);
    CredentialStore::SetCurrent(nullptr);
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
    HttpClient::SetCurrent(nullptr);
  }

  // One start of the game: the fetch runs to its end; true when the remote values arrived.
  bool StartGame() {
    Stop();
    logLines.clear();
    {
      World::BuildScope scope(world);
      object = &world.CreateObject("Firebase");
      object->AddComponent<GameData>();
      object->AddComponent<FirebaseManager>().settings = &settings;
    }
    auto ended = [&] { return Logged(kLoaded) || Logged(kFailed); };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended() && std::chrono::steady_clock::now() < until) {
      world.Frame(0.016);
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Logged(kLoaded) && GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval == 7;
  }
  void Stop() {
    if (!object) return;
    world.Destroy(*object);
    object = nullptr;
    world.Frame(0.016);
  }
  bool Logged(std::string_view text) const {
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  }
  std::string KeptAuthToken() {
    auto kept = credentials.Get(FirebaseManager::kInstallationTokensKey);
    auto json = kept ? ParseJson(*kept) : std::nullopt;
    return json && json->is_object() ? json->value("authToken", "") : "";
  }
  void ExpectTokenKeptSafe() {
    const std::string token = KeptAuthToken();
    ASSERT_FALSE(token.empty());
    for (const std::string& line : logLines) {
      EXPECT_EQ(line.find(token), std::string::npos) << line;
      EXPECT_EQ(line.find("install-api-key-c4d"), std::string::npos) << line;
    }
    const std::string fid = Preferences::GetString(PreferenceKeys::RemoteConfigInstallationId, "");
    EXPECT_EQ(fid.size(), 22u) << fid;
    EXPECT_EQ(fid.find(token), std::string::npos);
  }

  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  HttpClient http{MakePlatformTransport()};
  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  ManualClock clock;
  AnalyticsSettings settings;
  World world;
  GameObject* object = nullptr;
  Log::Sink oldSink;
  std::vector<std::string> logLines;
};

TEST_F(InstallationTest, RegisteredOnceThenKeptAndItsTokenRenewedWhenItRunsOut) {
  ASSERT_TRUE(StartGame());
  auto& installations = service.InstallationService();
  EXPECT_EQ(installations.Registrations(), 1);
  ExpectTokenKeptSafe();
  const std::string fid = Preferences::GetString(PreferenceKeys::RemoteConfigInstallationId, "");

  ASSERT_TRUE(StartGame());
  EXPECT_EQ(installations.Registrations(), 1) << "a later start uses the kept installation";
  EXPECT_EQ(installations.Renewals(), 0);

  clock.Advance(TimeSpan::FromDays(8));  // past the token's week
  ASSERT_TRUE(StartGame());
  EXPECT_EQ(installations.Registrations(), 1);
  EXPECT_EQ(installations.Renewals(), 1);
  EXPECT_EQ(Preferences::GetString(PreferenceKeys::RemoteConfigInstallationId, ""), fid);
  ExpectTokenKeptSafe();
}

TEST_F(InstallationTest, ATokenTheServiceNoLongerTakesRegistersAnewOnce) {
  ASSERT_TRUE(StartGame());
  const std::string first = KeptAuthToken();
  service.InstallationService().ExpireAuthTokens();
  ASSERT_TRUE(StartGame());
  EXPECT_EQ(service.InstallationService().Registrations(), 2);
  EXPECT_NE(KeptAuthToken(), first);

  // A service that refuses every fetch: one registration more, then the start gives up.
  service.Analytics().SetFetchCheck([](const std::string&, const std::string&, const std::string&) {
    return std::pair<int, std::string>{401, "refused"};
  });
  service.InstallationService().ExpireAuthTokens();
  EXPECT_FALSE(StartGame());
  EXPECT_EQ(service.InstallationService().Registrations(), 3);
  EXPECT_TRUE(Logged(kFailed));
}

// The values come with an ETag; the next start offers it, and "not modified" activates the kept
// values again. A change on the service, or kept values that are damaged, bring the new ones.
TEST_F(InstallationTest, TheKeptETagIsOfferedAndAnUnchangedAnswerKeepsTheValues) {
  ASSERT_TRUE(StartGame());
  const std::string etag = Preferences::GetString(PreferenceKeys::RemoteConfigETag, "");
  EXPECT_EQ(etag, service.Analytics().RemoteETag());
  const std::string fetchedAt = Preferences::GetString(PreferenceKeys::RemoteConfigLastFetch, "");
  EXPECT_EQ(fetchedAt, clock.UtcNow().ToString());
  auto readable = [&](const std::string& unchanged) {
    return Logged("Remote data loaded and ready (" + unchanged + "last fetch time " + clock.UtcNow().ToString() + " UTC).");
  };
  EXPECT_TRUE(readable(""));

  GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval = 3;  // as a new run starts
  ASSERT_TRUE(StartGame()) << "the kept values are activated again";
  EXPECT_TRUE(readable("unchanged, "));

  service.Analytics().SetRemoteValue("spinwheel_time_Data", R"({"NextSpinTime":5,"ReduceSpinwheelTime":1})");
  ASSERT_TRUE(StartGame());
  EXPECT_TRUE(readable(""));
  EXPECT_NE(Preferences::GetString(PreferenceKeys::RemoteConfigETag, ""), etag);
  EXPECT_EQ(GameData::Instance().spinWheelTimeData.NextSpinTime, 5);

  Preferences::SetString(PreferenceKeys::RemoteConfigValues, "{damaged");
  ASSERT_TRUE(StartGame()) << "damaged kept values: the whole set is asked for";
  EXPECT_TRUE(readable(""));
}

// Without an app id the service would refuse the installation: nothing is sent, one line says why.
TEST_F(InstallationTest, WithoutAnAppIdNothingIsRegistered) {
  settings.firebaseAppId.clear();
  EXPECT_FALSE(StartGame());
  EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                          [](const std::string& l) { return l.find("no app id is set") != std::string::npos; }),
            1);
  EXPECT_EQ(service.ArrivedCount("/v1/projects/bubble-grove/installations"), 0);
  // The service refuses one too: a wrong app id is not registered.
  settings.firebaseAppId = "1:1234:web:another";
  EXPECT_FALSE(StartGame());
  EXPECT_EQ(service.ArrivedCount("/v1/projects/bubble-grove/installations"), 1);
  EXPECT_EQ(service.InstallationService().Registrations(), 0);
}

// A registration that does not go through: the content's values stay and nothing is kept.
TEST_F(InstallationTest, ARefusedOrMalformedRegistrationKeepsTheDefaultsAndStoresNothing) {
  const GameData defaults;
  const std::function<void()> faults[] = {
      [&] { service.InstallationService().SetApiKey("another-key"); },
      [&] { service.InjectFault(Fault::Malformed, 1, 0, "/v1/projects/bubble-grove/installations"); },
      [&] { settings.installationsBaseUrl = "http://127.0.0.1:9"; },  // nothing listens there
  };
  for (const auto& fault : faults) {
    fault();
    EXPECT_FALSE(StartGame());
    EXPECT_TRUE(Logged("Fetch encountered an error."));
    EXPECT_TRUE(Logged(kFailed));
    EXPECT_EQ(GameData::Instance().chestRewardOpenData.ChestOpenLevelInterval,
              defaults.chestRewardOpenData.ChestOpenLevelInterval);
    EXPECT_FALSE(credentials.Has(FirebaseManager::kInstallationTokensKey));
  }
  EXPECT_EQ(service.InstallationService().Registrations(), 0);
}

}  // namespace
}  // namespace bg
