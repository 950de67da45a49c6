// Push messages noted in the log without their token, and the test recorder's two files: made
// and written only when switched on, read back entry by entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/log_ring.h"
#include "platform/core/world.h"
#include "services/firebase_notification_controller.h"
#include "services/test_result_data_manager.h"

namespace bg {
namespace {

namespace fs = std::filesystem;

// Gives every test a World of its own, a captured log and an empty scratch folder. Log lines go
// through a replaced sink into a vector instead of the usual output. A test adds a component
// inside a build scope, sets its fields, and then runs a frame before checking anything, because
// the first frame is what starts it. What the component wrote is judged from the captured lines or
// from files read back whole.
class ServicesComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldSink = Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    folder = fs::temp_directory_path() / ("bg-results-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                          "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same seed and test name may have left, so a check
    // for an empty folder holds.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The sink captures this fixture, and world, declared first, is destroyed after lines.
    // Restoring the old sink here keeps a late log line from reaching a vector that is gone.
    Log::SetSink(oldSink);
    fs::remove_all(folder);
  }
  template <class T>
  T& Make() {
    World::BuildScope scope(world);
    return world.CreateObject("Services").AddComponent<T>();
  }
  // A file that cannot be opened reads as an empty string, just as an empty file does.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  World world;
  Log::Sink oldSink;
  std::vector<std::string> lines;
  fs::path folder;
};

TEST_F(ServicesComponentsTest, PushMessagesAreLoggedAndTheTokenNever) {
  auto provider = std::make_unique<ScriptedMessagingProvider>();
  // Taken before the move below, and valid after it: moving the pointer changes the owner, not the
  // object's address.
  ScriptedMessagingProvider& script = *provider;
  auto& controller = Make<FirebaseNotificationController>();
  controller.provider = std::move(provider);
  world.Frame(0.016);
  EXPECT_TRUE(script.started);
  script.SendToken("push-token-canary-88a1");
  script.SendMessage({"/topics/news", "m1", "Hello", "Come back", {}});
  EXPECT_TRUE(lines.empty()) << "delivered on the frame, not when they arrive";
  world.Frame(0.016);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("push-token-canary-88a1"), std::string::npos);
  EXPECT_NE(lines[0].find("Registration Token"), std::string::npos);
  EXPECT_EQ(lines[1], "Received a new message from: /topics/news");
  // A later line that carries the token still reaches no crash report.
  Log::Info("debug dump push-token-canary-88a1");
  EXPECT_EQ(LogRing::Text().find("push-token-canary-88a1"), std::string::npos);
}

TEST_F(ServicesComponentsTest, WithoutAMessagingServiceALineSaysSoOnce) {
  // Two separate worlds, so a flag kept per controller would log the line twice and fail the
  // count.
  for (int i = 0; i < 2; ++i) {
    World other;
    {
      World::BuildScope scope(other);
      other.CreateObject("Services").AddComponent<FirebaseNotificationController>();
    }
    other.Frame(0.016);
  }
  // Told once per run (an earlier test of this binary may have had it told already).
  EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no messaging service") != std::string::npos; }),
            1);
}

TEST_F(ServicesComponentsTest, TheRecorderWritesOnlyWhenSwitchedOn) {
  {
    auto& off = Make<TestResultDataManager>();
    // Switch and folder are set before the first frame, so the recorder starts with them.
    off.isDataPrint = false;
    off.folder = folder;
    world.Frame(0.016);
    off.SetLevelNumber(3);
    off.PrintDataInFile();
    EXPECT_TRUE(fs::is_empty(folder));
    world.Destroy(off.gameObject());
    world.Frame(0.016);
  }
  // The file is dated by the game's clock, in local time.
  ManualClock clock(*DateTime::FromParts(2026, 12, 25, 4, 20, 0, DateTimeKind::Utc), TimeSpan::FromHours(1));
  Clock::SetCurrent(&clock);
  auto& on = Make<TestResultDataManager>();
  on.isDataPrint = true;
  on.folder = folder;
  world.Frame(0.016);
  // The manual clock rules only that one frame, so the date checked below comes from the start,
  // not from PrintDataInFile. The reset also precedes the first assertion that could return while
  // the clock is still installed.
  Clock::SetCurrent(nullptr);
  ASSERT_EQ(on.path, (folder / "Test Result.txt").string());
  EXPECT_EQ(on.simplePath, (folder / "Test Result Simple.text").string());
  EXPECT_EQ(Read(on.simplePath), "");
  on.SetLevelNumber(7);
  on.UsedBubbles(100 - 12);
  on.SetScore(4520);
  on.PrintDataInFile();
  const std::string text = Read(on.path);
  EXPECT_TRUE(text.starts_with("Date : Fri Dec 25 05:20:00 2026\n")) << text;
  EXPECT_TRUE(text.ends_with("\n ----------------- \n\nLevel-  7::  Score-  4520::  usedBubbles-  88\n\n")) << text;

  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // fetched. A star separates entries, and the first hash splits level from data: "12#Score 4100#2
  // stars" gives "12" and "Score 4100#2 stars". An entry without a hash, "bad", becomes a level
  // with empty data, which keeps both lists the same length.
  std::ofstream(on.simplePath, std::ios::binary) << "3#Score 900*12#Score 4100#2 stars*bad";
  on.FetchSimpleData();
  EXPECT_EQ(on.levelNumbers, (std::vector<std::string>{"3", "12", "bad"}));
  EXPECT_EQ(on.printedData, (std::vector<std::string>{"Score 900", "Score 4100#2 stars", ""}));
}

}  // namespace
}  // namespace bg
