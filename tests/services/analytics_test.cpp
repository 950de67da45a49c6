// The analytics reports against the local collectors on loopback: what each operation sends,
// the signed progression collector refusing a wrong key, and the queue keeping reports through
// a lost connection without sending any twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "analytics_routes.h"
#include "level/preference_keys.h"
#include "local_service.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"
#include "services/firebase_manager.h"
#include "services/game_data.h"

namespace bg {
namespace {

using local_service::AnalyticsCollectors;
using local_service::Fault;

// A text that occurs nowhere else, so that finding it in a log line proves a leak. The service and
// the settings share it, which makes the signatures agree.
constexpr const char* kSecret = "canary-secret-7f3a";

// Runs the two analytics managers in a bare World against the local service. The report store, the
// preferences and the clock belong to the fixture and not to the managers, so StopAnalytics
// followed by StartAnalytics acts as a restart of the game that finds what the last run left. Log
// lines are collected for the tests to search.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service.Analytics().SetKeys({"G-TEST", "api-canary-9d1", "game-canary-41c", kSecret});
    // Game and collectors share one manual clock, so the dates in the tests can be compared
    // exactly.
    service.Analytics().SetClock([this] { return UnixSeconds(); });
    settings.measurementBaseUrl = service.BaseUrl();
    settings.measurementId = "G-TEST";
    settings.measurementApiSecret = "api-canary-9d1";
    settings.gameAnalyticsBaseUrl = service.BaseUrl();
    settings.gameAnalyticsGameKey = "game-canary-41c";
    settings.gameAnalyticsSecretKey = kSecret;
    settings.requestTimeoutSeconds = 2;
    HttpClient::SetCurrent(&http);
    Preferences::SetStore(&prefs);
    Clock::SetCurrent(&clock);
    // Each line is copied, since the view is not kept beyond the call. The sink that was there
    // before is put back in TearDown.
    oldSink = Log::SetSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    // Held by the fixture as well as by the manager, so queued reports survive the manager's end.
    store = std::make_shared<MemoryReportQueueStore>();
  }
  void TearDown() override {
    // Null when a test has stopped the analytics itself or has not started them. The frame after
    // it runs while the clock, the preferences and the client are still installed, and these are
    // taken away last.
    if (services) world.Destroy(*services);
    world.Frame(0.016);
    Log::SetSink(oldSink);
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
    HttpClient::SetCurrent(nullptr);
  }

  void StartAnalytics() {
    // The scope stays open to the end of the method, so the manager has its settings and its store
    // by the time the scope closes.
    World::BuildScope scope(world);
    services = &world.CreateObject("Analytics");
    auto& a = services->AddComponent<AnalyticsManager>();
    a.settings = &settings;
    a.queueStore = store;
    services->AddComponent<FirebaseManager>();
  }
  void StopAnalytics() {
    world.Destroy(*services);
    // Cleared so that TearDown does not destroy the same object a second time.
    services = nullptr;
    world.Frame(0.016);
  }

  // Frames (moving the clock a second each) until `done` or 10 s of real time pass.
  template <class Pred>
  void RunUntil(Pred done) {
    // Running out of time is not reported here: a test has to check its condition again afterwards
    // or compare the results.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      world.Frame(0.016);
      // No app drives this world, so the client's answers are collected by hand after each frame.
      http.Poll();
      // Because every round moves the clock, a test that needs an exact time reads UnixSeconds
      // before it calls RunUntil.
      clock.AdvanceSeconds(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<nlohmann::json> Received(std::string_view channel) {
    std::vector<nlohmann::json> events;
    // Returns everything the channel received since the service started, so counts keep growing
    // through a test, also across a restart.
    for (const auto& e : service.Analytics().Events()) {
      if (e.channel == channel) events.push_back(e.event);
    }
    return events;
  }
  double UnixSeconds() const { return (clock.UtcNow() - DateTime::FromUnixSeconds(0)).TotalSeconds(); }
  bool QueueEmpty() {
    return AnalyticsManager::Instance && AnalyticsManager::Instance->Queue()->Size() == 0;
  }

  // Members are destroyed in reverse order: the world goes before the settings and the client it
  // uses, and the client before the service.
  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  HttpClient http{MakePlatformTransport()};
  MemoryPreferences prefs;
  ManualClock clock;
  AnalyticsSettings settings;
  World world;
  GameObject* services = nullptr;
  std::shared_ptr<MemoryReportQueueStore> store;
  Log::Sink oldSink;
  std::vector<std::string> logLines;
};

TEST_F(AnalyticsTest, EachOperationReachesItsCollectorInOrder) {
  StartAnalytics();
  auto& a = *AnalyticsManager::Instance;
  auto& f = *FirebaseManager::Instance;
  a.Event_Level_Success(7);
  f.FirebaseArgumentEvent(EventConstant::LevelWin, EventConstant::LevelNo, 7);
  a.Event_Level_Fail(7);
  a.Event_Get_Chest_Reward(7);
  a.Event_Fail_To_Load_VideoAd("adMob", "Reward");
  a.Event_Complete_VideoAd("adMob", "Reward");
  a.Event_Fail_To_Load_InterstitialAd("adMob", "Interstitial");
  a.Event_Success_IAP_Purchase("USD", 199, "coins", "pack_1", "Shop");
  f.FirebaseSimpleEvent(EventConstant::StartSpin);
  // A parameter with a name that isn't valid is dropped and the event still goes out, whereas the
  // event below has a bad name itself and is dropped whole.
  f.LogEventWithParameters("Shop_Opened", {{"from", "map"}, {"bad name!", "left out"}});
  f.FirebaseSimpleEvent("not valid!");  // left out, never sent
  RunUntil([&] { return QueueEmpty(); });
  ASSERT_TRUE(QueueEmpty());

  auto named = Received("measurement");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0]["name"], "Level_Win");
  EXPECT_EQ(named[0]["params"]["Level_No"], 7);
  EXPECT_EQ(named[1]["name"], "Start_Spin");
  EXPECT_EQ(named[2]["params"]["from"], "map");
  EXPECT_FALSE(named[2]["params"].contains("bad name!"));

  auto ga = Received("gameanalytics");
  // The session's start plus the seven calls made on the AnalyticsManager. The named events go to
  // the other collector and don't count here.
  ASSERT_EQ(ga.size(), 8u);
  EXPECT_EQ(ga[0]["category"], "user");  // the session's start comes first
  EXPECT_EQ(ga[1]["event_id"], "Complete:Level 7");
  EXPECT_EQ(ga[2]["event_id"], "Fail:Level 7");
  EXPECT_EQ(ga[3]["event_id"], "Chest Reward Earned : ");
  EXPECT_EQ(ga[3]["value"], 7.0);
  // A video that failed to load is reported as a failure, not as a video shown.
  EXPECT_EQ(ga[4]["ad_action"], "failed_show");
  EXPECT_EQ(ga[4]["ad_type"], "rewarded_video");
  EXPECT_EQ(ga[5]["ad_action"], "show");
  EXPECT_EQ(ga[6]["ad_action"], "failed_show");
  EXPECT_EQ(ga[6]["ad_placement"], "Interstitial");
  EXPECT_EQ(ga[7]["cart_type"], "Success: Shop");
  EXPECT_EQ(ga[7]["event_id"], "coins:pack_1");
  EXPECT_EQ(ga[7]["amount"], 199);
  // All of them belong to one run, so they carry the same session id.
  for (const auto& e : ga) EXPECT_EQ(e["session_id"], ga[0]["session_id"]);

  StopAnalytics();
  // The session's end is queued as the game stops and goes out at the next start.
  StartAnalytics();
  // Waits for the two further events, the old session's end and the new session's start, which
  // must arrive in that order.
  RunUntil([&] { return Received("gameanalytics").size() >= 10; });
  ga = Received("gameanalytics");
  ASSERT_EQ(ga.size(), 10u);
  EXPECT_EQ(ga[8]["category"], "session_end");
  EXPECT_EQ(ga[9]["category"], "user");
  EXPECT_EQ(ga[9]["session_num"], 2);

  // No key, secret or id of the settings reaches the log.
  for (const std::string& line : logLines) {
    // The log holds the lines of both runs by now, so a value written at start or at shutdown
    // would be found too.
    for (const char* secret : {kSecret, "api-canary-9d1", "game-canary-41c"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST_F(AnalyticsTest, AWrongSecretKeyIsRefusedAndTheReportsWait) {
  // Only the game's side changes; the service still checks with kSecret. This has to happen before
  // the manager starts.
  settings.gameAnalyticsSecretKey = "not-the-secret";
  StartAnalytics();
  AnalyticsManager::Instance->Event_Complete_Spin();
  auto* uploader = AnalyticsManager::Instance->Uploader("gameanalytics");
  // Two failures in a row mean that the refused batch was tried again, which shows it was neither
  // dropped nor taken as delivered.
  RunUntil([&] { return uploader->FailuresInARow() >= 2; });
  // Makes sure the failures come from the signature check and not from some other trouble with the
  // connection.
  EXPECT_GE(service.Analytics().RefusedSignatures(), 2);
  EXPECT_TRUE(Received("gameanalytics").empty());
  EXPECT_EQ(AnalyticsManager::Instance->Queue()->Size("gameanalytics"), 2u);  // user + design
}

TEST_F(AnalyticsTest, ALostConnectionLosesNoReportAndSendsNoneTwice) {
  StartAnalytics();
  // Clears the start-up traffic first, so the faults below hit the thirty reports and not the
  // session's start.
  RunUntil([&] { return QueueEmpty(); });  // init and the session's start
  // The two collectors are told apart by path: the progression collector answers two requests with
  // a server error, and the measurement one loses one connection.
  service.InjectFault(Fault::ServerError, 2, 0, "/v2/");
  service.InjectFault(Fault::Drop, 1, 0, "/mp/");
  for (int i = 0; i < 30; ++i) {
    // The loop number travels as the parameter, so a lost, repeated or swapped event shows up at
    // its own index below.
    FirebaseManager::Instance->FirebaseArgumentEvent(EventConstant::WatchAdRewardCollected,
                                                     EventConstant::WatchAdRewardNumber, i);
    AnalyticsManager::Instance->Event_Purchase_Life();
  }
  RunUntil([&] { return QueueEmpty(); });
  ASSERT_TRUE(QueueEmpty());
  auto named = Received("measurement");
  ASSERT_EQ(named.size(), 30u);  // in two requests: 25 is the most one takes
  for (int i = 0; i < 30; ++i) EXPECT_EQ(named[static_cast<size_t>(i)]["params"]["Watch_Ad_Reward_Number"], i);
  auto ga = Received("gameanalytics");
  // The session's start and thirty reports. These all have the same id, so the count is what
  // reveals a loss or a repeat.
  ASSERT_EQ(ga.size(), 31u);
  for (size_t i = 1; i < ga.size(); ++i) EXPECT_EQ(ga[i]["event_id"], "Purchase Life Via Coin");
  // Proves that a retry really took place; without it the test could pass with the faults unused.
  EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& l) {
    return l.find("trying again") != std::string::npos;
  }));
}

// A named event is dated when it happened, however long it waited in the queue; its session is
// the session's start in seconds, and its engagement the time since the session's previous
// event. A report an older build stored (a text session id, no date) still goes out.
TEST_F(AnalyticsTest, NamedEventsKeepTheirTimeAndANumberForTheSession) {
  // Stored before the manager starts, so it is picked up like a report left over from an earlier
  // run.
  store->Apply({{1, "measurement", R"({"name":"Level_Win","params":{"Level_No":3,"session_id":"0f8e2c1a-1111-4222-8333-444455556666","engagement_time_msec":1}})"}},
               {}, 0);
  settings.measurementApiSecret.clear();  // no key yet: the events wait
  StartAnalytics();
  // Taken before any frame runs, so it equals the start of the session to the second.
  const double started = UnixSeconds();
  clock.AdvanceSeconds(4);
  FirebaseManager::Instance->FirebaseSimpleEvent(EventConstant::StartSpin);
  clock.AdvanceSeconds(6);
  FirebaseManager::Instance->FirebaseSimpleEvent(EventConstant::StartSpin);
  // If events were dated on sending, this jump would shift the expected times by 10800 seconds.
  clock.AdvanceSeconds(3 * 3600);  // three hours later the key arrives
  settings.measurementApiSecret = "api-canary-9d1";
  // The restart makes the manager begin with the new key. The waiting events must keep the first
  // session's number although the second one sends them.
  StopAnalytics();
  StartAnalytics();
  RunUntil([&] { return Received("measurement").size() >= 3; });
  auto named = Received("measurement");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0]["params"]["Level_No"], 3);
  // The old text id is taken out on the way, while the event's own parameter, checked above, is
  // kept.
  EXPECT_FALSE(named[0]["params"].contains("session_id"));
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(named[i]["params"]["session_id"].is_number_integer()) << named[i];
    EXPECT_EQ(named[i]["params"]["session_id"], static_cast<int64_t>(started));
  }
  // The first event came 4 s after the start and the second 6 s after that, so they are dated at 4
  // and 10 s. Their engagement is 4000 and 6000 ms: the first has no earlier event and counts from
  // the session's start.
  EXPECT_EQ(named[1]["timestamp_micros"], static_cast<int64_t>((started + 4) * 1e6));
  EXPECT_EQ(named[2]["timestamp_micros"], static_cast<int64_t>((started + 10) * 1e6));
  EXPECT_EQ(named[1]["params"]["engagement_time_msec"], 4000);
  EXPECT_EQ(named[2]["params"]["engagement_time_msec"], 6000);

  // Dated more than 72 hours back, the collector drops it, as the real one does.
  FirebaseManager::Instance->FirebaseSimpleEvent(EventConstant::StartSpin);
  world.Frame(0.016);
  // The collector reads the same clock, so this puts the event one hour past the limit by the time
  // it is judged.
  clock.AdvanceSeconds(73 * 3600);
  RunUntil([&] { return service.Analytics().StaleEvents() == 1; });
  EXPECT_EQ(service.Analytics().StaleEvents(), 1);
}

// Each Start is an attempt, kept across runs; Complete reports how many it took and starts the
// count again.
TEST_F(AnalyticsTest, ProgressionStartsCountAttemptsAcrossRuns) {
  StartAnalytics();
  // The failed attempt before the restart is number 1 and the next start number 2, so the first
  // Complete reports 2. That clears the count, and the last start and win report 1.
  AnalyticsManager::Instance->Event_Level_Start(3);
  AnalyticsManager::Instance->Event_Level_Fail(3);
  StopAnalytics();
  StartAnalytics();
  auto& a = *AnalyticsManager::Instance;
  a.Event_Level_Start(3);
  a.Event_Level_Success(3);
  a.Event_Level_Start(3);
  a.Event_Level_Success(3);
  RunUntil([&] { return QueueEmpty(); });
  std::vector<std::string> lines;
  for (const auto& e : Received("gameanalytics")) {
    // The list also holds the starts and the end of the two sessions, which are not part of the
    // sequence checked.
    if (e["category"] != "progression") continue;
    // The number is added only if the event has one, so the bare Start and Fail lines below also
    // show that those carry none.
    lines.push_back(e["event_id"].get<std::string>() + (e.contains("attempt_num") ? " " + e["attempt_num"].dump() : ""));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Start:Level 3", "Fail:Level 3", "Start:Level 3", "Complete:Level 3 2",
                                             "Start:Level 3", "Complete:Level 3 1"}));
}

// Events are dated by the collector's clock (its init answer's server_ts); a server_ts the game
// cannot take is refused and the offset known before stays, across runs too.
TEST_F(AnalyticsTest, EventsAreDatedByTheCollectorsClock) {
  service.Analytics().SetClockOffset(5400);  // this device's clock is 90 minutes behind
  StartAnalytics();
  auto* sender = dynamic_cast<GameAnalyticsSender*>(&AnalyticsManager::Instance->Uploader("gameanalytics")->Sender());
  ASSERT_TRUE(sender);
  // The offset is zero until the init answer has been taken, so a value other than zero means that
  // it arrived.
  RunUntil([&] { return AnalyticsManager::Instance->ServerOffset() != 0; });
  // (This test's clock moves a second a frame, also while the answer is on its way.)
  const int64_t offset = AnalyticsManager::Instance->ServerOffset();
  // The clock may run on by a few seconds between the answer's making and its reading, and each of
  // those makes the offset one smaller. Fewer than ten are allowed for.
  EXPECT_TRUE(offset > 5390 && offset <= 5400) << offset;
  AnalyticsManager::Instance->Event_Complete_Spin();
  // No frame has run since the event, so this is the very second it was queued, and its date can
  // be compared exactly.
  const double queuedAt = UnixSeconds();
  RunUntil([&] { return QueueEmpty(); });
  auto ga = Received("gameanalytics");
  ASSERT_FALSE(ga.empty());
  EXPECT_EQ(ga.back()["client_ts"], static_cast<int64_t>(queuedAt) + offset);
  // The offset is kept in the preferences, which is how the restarts below can still know it.
  EXPECT_EQ(prefs.GetInt(PreferenceKeys::AnalyticsServerOffset, 0), offset);

  // Three answers to refuse: digits sent as text, a number that lies just one day after 1970, and
  // a time that is not a whole number of seconds.
  for (const nlohmann::json& bad : {nlohmann::json("1766640000"), nlohmann::json(86400), nlohmann::json(1.7e9 + 0.5)}) {
    SCOPED_TRACE(bad.dump());
    // Set before the restart, because the collector is asked for its time when a run begins.
    service.Analytics().SetServerTs(bad);
    StopAnalytics();
    StartAnalytics();
    RunUntil([&] { return QueueEmpty(); });
    EXPECT_EQ(AnalyticsManager::Instance->ServerOffset(), offset) << "the offset of the last good answer stays";
  }
  EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(),
                          [](const std::string& l) { return l.find("server_ts is not a time") != std::string::npos; }));
}

// The remote values at start: fetched, activated and applied key by key; a bad value keeps its
// record, and a failed fetch keeps every record.
struct RemoteCase {
  // Also becomes the name of the test, so it may hold only letters and digits.
  const char* what;
  // Prepares the service or changes the settings just before the managers are created, so that the
  // first fetch already meets the case.
  std::function<void(local_service::Service&, AnalyticsSettings&)> arrange;
  int wantSuperAimPrice;
  int wantNextSpin;
  int wantChestInterval;
  // Whole log lines that must all appear. The last one also ends the waiting, so it has to be the
  // one that is written last.
  std::vector<const char*> wantLines;
};

// Takes over the service, clock and log of AnalyticsTest but starts no AnalyticsManager; the test
// builds its own object with the game data and the FirebaseManager.
class RemoteConfigTest : public AnalyticsTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteConfigTest, AppliesWhatIsValidAndKeepsTheRest) {
  const RemoteCase& c = GetParam();
  settings.remoteConfigBaseUrl = settings.installationsBaseUrl = service.BaseUrl();
  settings.firebaseProjectId = "bubble-grove";
  settings.firebaseApiKey = "canary-api-key-55e";
  settings.firebaseAppId = "1:55:web:e";
  // Called after the common settings are in place, so a case can override one of them, as the case
  // without a network does.
  c.arrange(service, settings);
  GameData defaults;  // the content's values, the scene's GameData
  const BoosterPrice before = defaults.boosterPrice;
  {
    World::BuildScope scope(world);
    services = &world.CreateObject("Firebase");
    // Added ahead of the FirebaseManager, so the record that the remote values change exists
    // before the manager does.
    services->AddComponent<GameData>();
    services->AddComponent<FirebaseManager>().settings = &settings;
  }
  auto has = [&](std::string_view text) {
    // Compares the complete line, not a part of it.
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
  };
  // Stops at the failure line or at the case's last line. If neither comes, the time limit ends
  // the wait and the line check below reports it.
  RunUntil([&] { return has("Fetch failed for unknown reason") || has(c.wantLines.back()); });
  for (const char* line : c.wantLines) EXPECT_TRUE(has(line)) << line;
  GameData& data = GameData::Instance();
  EXPECT_EQ(data.boosterPrice.SuperAimBoosterPrice, c.wantSuperAimPrice);
  // No case may change this price. One sends a price of 1 beside a refused -50, so a record with
  // one bad field must be refused whole and not applied in part.
  EXPECT_EQ(data.boosterPrice.ColorBombBoosterPrice, before.ColorBombBoosterPrice);
  EXPECT_EQ(data.spinWheelTimeData.NextSpinTime, c.wantNextSpin);
  EXPECT_EQ(data.chestRewardOpenData.ChestOpenLevelInterval, c.wantChestInterval);
  // The manager keeps a copy of its own, which has to agree with the game's data.
  EXPECT_EQ(FirebaseManager::Instance->chestRewardOpenData.ChestOpenLevelInterval, c.wantChestInterval);
  for (const std::string& line : logLines) EXPECT_EQ(line.find("canary-api-key-55e"), std::string::npos) << line;
}

// Gives the cases their expected values from GameData itself, so changing a default there needs no
// change here. It stands above the cases because they read it.
const GameData kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteConfigTest,
    ::testing::Values(
        RemoteCase{"AllThreeApplied",
                   [](local_service::Service& s, AnalyticsSettings&) {
                     // Gives one price only; the other prices of the record must keep their
                     // defaults.
                     s.Analytics().SetRemoteValue("booster_price", R"({"SuperAimBoosterPrice":77})");
                     s.Analytics().SetRemoteValue("spinwheel_time_Data",
                                                  R"({"NextSpinTime":6,"ReduceSpinwheelTime":1})");
                     s.Analytics().SetRemoteValue("chestreward_open_data", R"({"ChestOpenLevelInterval":5})");
                   },
                   77, 6, 5,
                   {"Fetching data...", "Fetch completed successfully!", R"({"ChestOpenLevelInterval":5})"}},
        RemoteCase{"MalformedAndEmptyValuesKeepTheirRecords",
                   [](local_service::Service& s, AnalyticsSettings&) {
                     // A text where a number belongs, then a value that is not JSON at all. The
                     // third key is good and must still be applied, since each key is judged by
                     // itself.
                     s.Analytics().SetRemoteValue("booster_price", R"({"SuperAimBoosterPrice":"lots"})");
                     s.Analytics().SetRemoteValue("spinwheel_time_Data", "not json {");
                     s.Analytics().SetRemoteValue("chestreward_open_data", R"({"ChestOpenLevelInterval":5})");
                   },
                   kDefaults.boosterPrice.SuperAimBoosterPrice, kDefaults.spinWheelTimeData.NextSpinTime, 5,
                   {"Fetch completed successfully!", R"({"ChestOpenLevelInterval":5})"}},
        RemoteCase{"ValuesOutsideTheGamesRangesKeepTheirRecords",
                   [](local_service::Service& s, AnalyticsSettings&) {
                     s.Analytics().SetRemoteValue("booster_price",
                                                  R"({"SuperAimBoosterPrice":-50,"ColorBombBoosterPrice":1})");
                     // Zero is refused as well as the negative numbers beside it. The value's log
                     // line shows what was received and not that it was applied: -3 is logged, yet
                     // the default interval stays.
                     s.Analytics().SetRemoteValue("spinwheel_time_Data", R"({"NextSpinTime":0})");
                     s.Analytics().SetRemoteValue("chestreward_open_data", R"({"ChestOpenLevelInterval":-3})");
                   },
                   kDefaults.boosterPrice.SuperAimBoosterPrice, kDefaults.spinWheelTimeData.NextSpinTime,
                   kDefaults.chestRewardOpenData.ChestOpenLevelInterval,
                   {"Fetch completed successfully!", R"({"ChestOpenLevelInterval":-3})"}},
        RemoteCase{"NoNetworkKeepsTheDefaults",
                   [](local_service::Service&, AnalyticsSettings& a) {
                     // Only the fetch is sent astray; the installations address still points at
                     // the service.
                     a.remoteConfigBaseUrl = "http://127.0.0.1:9";  // nothing listens there
                   },
                   kDefaults.boosterPrice.SuperAimBoosterPrice, kDefaults.spinWheelTimeData.NextSpinTime,
                   kDefaults.chestRewardOpenData.ChestOpenLevelInterval,
                   {"Fetching data...", "Fetch encountered an error.", "Fetch failed for unknown reason"}},
        RemoteCase{"AMalformedAnswerKeepsTheDefaults",
                   [](local_service::Service& s, AnalyticsSettings&) {
                     // A good value is waiting on the service, so the default interval at the end
                     // shows that nothing was taken from the spoiled answer.
                     s.Analytics().SetRemoteValue("chestreward_open_data", R"({"ChestOpenLevelInterval":5})");
                     s.InjectFault(Fault::Malformed, 1, 0, "/v1/");
                   },
                   kDefaults.boosterPrice.SuperAimBoosterPrice, kDefaults.spinWheelTimeData.NextSpinTime,
                   kDefaults.chestRewardOpenData.ChestOpenLevelInterval,
                   {"Fetch encountered an error.", "Fetch failed for unknown reason"}}),
    [](const ::testing::TestParamInfo<RemoteCase>& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace bg

namespace bg {
namespace {

// The progression collector's signature, against known answers (short key, a key longer than a
// block, an empty body).
TEST(ReportSignature, MatchesHmacSha256InBase64) {
  // SHA-256 works in blocks of 64 bytes, and HMAC first hashes a key longer than that. The 100
  // bytes here reach that branch, which the two short keys do not.
  const std::string longKey(100, 'k');
  struct Case {
    std::string key, message, want;
  } cases[] = {{"Jefe", "what do ya want for nothing?", "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM="},
               {longKey, R"([{"category":"user"}])", "hUxKzUvnTzHEib1n2KEEtBQCsBdBP1NB68PoV7tGwjg="},
               {"s", "", "ZOygfM5nkpw1fWPQpK7CB+d0gAQDKYkU/ATojOAqxJ8="}};
  // The digest is 32 raw bytes, so each expected text has 44 characters and ends in one padding
  // sign.
  for (const Case& c : cases) EXPECT_EQ(HmacSha256Base64(c.key, c.message), c.want) << c.message;
}

}  // namespace
}  // namespace bg
