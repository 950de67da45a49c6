// Reports survive the game being killed while it sends them. A child process queues reports in a
// real preferences file and starts sending; the local collectors on loopback take their time to
// answer, and the child is SIGKILLed once both batches have reached them. The collectors then take the
// batches whose answer nobody reads; the next start sends what is still queued. Every report
// arrives, and the progression collector keeps each one once (by its event id).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "analytics_routes.h"
#include "local_service.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/net/http.h"
#include "platform/storage/preferences.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"
#include "services/firebase_manager.h"

namespace bg {
namespace {

using local_service::Fault;

constexpr int kReports = 30;

class ReportKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("bg_report_kill_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(service.Start());
    service.Analytics().SetKeys({"G-KILL", "kill-api-secret", "kill-game-key", "kill-secret-key"});
    settings.measurementBaseUrl = settings.gameAnalyticsBaseUrl = service.BaseUrl();
    settings.measurementId = "G-KILL";
    settings.measurementApiSecret = "kill-api-secret";
    settings.gameAnalyticsGameKey = "kill-game-key";
    settings.gameAnalyticsSecretKey = "kill-secret-key";
    settings.requestTimeoutSeconds = 15;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One run of the game on the preferences file. With `queue`, it adds the reports and keeps
  // running until it is killed.
  void Run(bool queue) {
    SqlitePreferences file(dir / "preferences.db");
    Preferences::SetStore(&file);
    HttpClient http{MakePlatformTransport()};
    HttpClient::SetCurrent(&http);
    {
      World world;
      GameObject* object = nullptr;
      {
        World::BuildScope scope(world);
        object = &world.CreateObject("Analytics");
        object->AddComponent<AnalyticsManager>().settings = &settings;
        object->AddComponent<FirebaseManager>();
      }
      auto frame = [&] {
        world.Frame(0.016);
        http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      };
      if (queue) {
        for (int i = 0; i < kReports; ++i) {
          FirebaseManager::Instance->FirebaseArgumentEvent(EventConstant::WatchAdRewardCollected,
                                                           EventConstant::WatchAdRewardNumber, i);
          AnalyticsManager::Instance->Event_Purchase_Life();
        }
        // A report goes out once it is in the file: waiting for the writer here makes the first
        // batches full ones.
        AnalyticsManager::Instance->Queue()->Flush();
        for (;;) frame();
      }
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (AnalyticsManager::Instance->Queue()->Size() > 0 && std::chrono::steady_clock::now() < until) frame();
      left = AnalyticsManager::Instance->Queue()->Size();
      world.Destroy(*object);
      world.Frame(0.016);
    }
    HttpClient::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  std::filesystem::path dir;
  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  AnalyticsSettings settings;
  size_t left = 0;
};

TEST_F(ReportKillTest, KilledWithBatchesOnTheWireLosesNoneAndTheCollectorKeepsEachOnce) {
  if (const char* child = std::getenv("BG_REPORT_KILL_CHILD")) {
    // The game's side: the parent's collectors and preferences folder, until it is killed.
    const std::string given = child;
    const size_t space = given.find(' ');
    ASSERT_NE(space, std::string::npos);
    settings.measurementBaseUrl = settings.gameAnalyticsBaseUrl = given.substr(0, space);
    std::filesystem::remove_all(dir);
    dir = given.substr(space + 1);
    Run(/*queue=*/true);
    ::_exit(3);
  }
  // The session's start reaches the collector at once; the batches are held eight seconds, so
  // the game dies with both unanswered.
  service.InjectFault(Fault::Slow, 1, 8, "/mp/collect");
  service.InjectFault(Fault::Slow, 1, 8, "/v2/kill-game-key/events");
  // The game is a fresh process (this test binary again, run as the child below): forking this
  // one, whose collectors already run threads, could leave the child stuck on a lock held by one.
  const std::string childLog = (dir.parent_path() / (dir.filename().string() + ".log")).string();
  const std::string childEnv = "BG_REPORT_KILL_CHILD=" + service.BaseUrl() + " " + dir.string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // What the game logs goes to a file, shown should it not get its batches out.
    const int log = ::open(childLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    std::string filter = "--gtest_filter=ReportKillTest.*";
    char* args[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
    ::putenv(const_cast<char*>(childEnv.c_str()));
    ::execv("/proc/self/exe", args);
    ::_exit(4);
  }
  // The game dies once both batches have reached the collectors, which are still holding them.
  auto onTheWire = [&] {
    return service.ArrivedCount("/mp/collect") >= 1 && service.ArrivedCount("/v2/kill-game-key/events") >= 1;
  };
  // (Generous: a loaded machine running every test at once starts the game slowly.)
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!onTheWire() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool bothSent = onTheWire();
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  std::ifstream logFile(childLog);
  const std::string gameLog((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  std::filesystem::remove(childLog);
  ASSERT_TRUE(bothSent) << "both batches were not on the wire when the game died: "
                        << service.ArrivedCount("/mp/collect") << " and "
                        << service.ArrivedCount("/v2/kill-game-key/events")
                        << " arrived; the game logged:\n"
                        << gameLog;
  // The collectors take the batches of the dead game (the session's start and the first 25 and
  // 30 reports).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (service.Analytics().Events().size() < 1 + 25 + kReports && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(service.Analytics().Events().size(), 1u + 25 + kReports);

  Run(/*queue=*/false);
  EXPECT_EQ(left, 0u) << "the next start sent everything";

  std::map<int, int> named;  // reward number -> times received
  std::set<std::string> ids;
  int progression = 0;
  for (const auto& e : service.Analytics().Events()) {
    if (e.channel == "measurement") {
      ++named[e.event["params"].value("Watch_Ad_Reward_Number", -1)];
    } else if (e.event.value("event_id", "") == "Purchase Life Via Coin") {
      ++progression;
      EXPECT_TRUE(ids.insert(e.event.value("event_uuid", "")).second) << "an event kept twice";
    }
  }
  EXPECT_EQ(progression, kReports);
  ASSERT_EQ(named.size(), static_cast<size_t>(kReports)) << "every named event arrived";
  // The measurement protocol has no event id: a batch taken while the game died is sent again.
  for (const auto& [number, times] : named) EXPECT_LE(times, 2) << number;
}

}  // namespace
}  // namespace bg
