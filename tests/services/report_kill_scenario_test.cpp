// Reports survive the game being killed while it sends them. A child process queues reports in a
// real preferences file and starts sending; the local collectors on loopback take their time to
// answer, and the child is SIGKILLed with both batches on the wire. The collectors then take the
// batches whose answer nobody reads; the next start sends what is still queued. Every report
// arrives, and the progression collector keeps each one once (by its event id).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
    settings.requestTimeoutSeconds = 5;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One run of the game on the preferences file. With `queue`, it adds the reports, and tells
  // `ready` once both collectors' first batches are on the wire, then waits to be killed.
  void Run(bool queue, int ready) {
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
        // The progression collector's init is answered at once, then both batches go out and
        // wait for their answers.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < until) frame();
        (void)!::write(ready, http.InFlight() == 2 ? "x" : "n", 1);
        for (;;) ::pause();
      }
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (AnalyticsManager::Instance->Queue()->Size() > 0 && std::chrono::steady_clock::now() < until) frame();
      left = AnalyticsManager::Instance->Queue()->Size();
      world.Destroy(*object);
      world.Frame(0.016);
    }
    HttpClient::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  std::filesystem::path dir;
  local_service::Service service{{":memory:", 0, "", "", "", 5, 420}};
  AnalyticsSettings settings;
  size_t left = 0;
};

TEST_F(ReportKillTest, KilledWithBatchesOnTheWireLosesNoneAndTheCollectorKeepsEachOnce) {
  // The session's start reaches the collector at once; the batches wait a second and a half.
  service.InjectFault(Fault::Slow, 1, 1.5, "/mp/collect");
  service.InjectFault(Fault::Slow, 1, 1.5, "/v2/kill-game-key/events");
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    Run(/*queue=*/true, pipe[1]);
    ::_exit(3);
  }
  ::close(pipe[1]);
  pollfd ready{pipe[0], POLLIN, 0};
  char sent = 0;
  const bool told = ::poll(&ready, 1, 15000) == 1 && ::read(pipe[0], &sent, 1) == 1;
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(pipe[0]);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(told && sent == 'x') << "both batches were not on the wire when the game died";
  // The collectors take the batches of the dead game (the session's start and the first 25 and
  // 30 reports).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (service.Analytics().Events().size() < 1 + 25 + kReports && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(service.Analytics().Events().size(), 1u + 25 + kReports);

  Run(/*queue=*/false, -1);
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
