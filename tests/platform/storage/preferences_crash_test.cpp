// Kills a process that is writing preferences at random moments and checks that every write
// it acknowledged is still there afterwards and that no value is torn.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/preferences.h"
#include "prefs_crash_record.h"
#include "storage_test_support.h"

extern char** environ;

namespace bg {
namespace {

using namespace bg::testing;

// One run of the writer: its output as it arrives, a kill on demand.
class Writer {
 public:
  Writer(const std::filesystem::path& db, int first, int count, bool batches) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string program = std::string(BG_TEST_HELPER_DIR) + "/prefs_writer_helper";
    std::string a1 = db.string(), a2 = std::to_string(first), a3 = std::to_string(count);
    std::string a4 = "batch";
    char* argv[] = {const_cast<char*>(program.c_str()), a1.data(), a2.data(), a3.data(),
                    batches ? a4.data() : nullptr, nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Writer() {
    if (pid_ > 0) Kill();
    if (out_ >= 0) ::close(out_);
  }

  bool Started() const { return pid_ > 0 && out_ >= 0; }

  // The next acknowledged write number, or -1 once the writer's output has ended.
  int NextAck() {
    for (;;) {
      const size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        const std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        if (line.rfind("ack ", 0) == 0) return std::stoi(line.substr(4));
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return -1;
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  // Kills the writer and waits for it; returns the wait status.
  int Kill() {
    ::kill(pid_, SIGKILL);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// Single writes, or batches that must land whole or not at all.
class PreferencesCrash : public ::testing::TestWithParam<bool> {};

TEST_P(PreferencesCrash, AcknowledgedWritesSurviveSigkillAndNoValueIsTorn) {
  const bool batches = GetParam();
  TempFolder folder;
  const auto db = folder / "preferences.db";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  constexpr int kWritesPerRun = 1000;
  constexpr int kRuns = 8;
  std::map<std::string, int> lastAck;  // key -> last acknowledged write number
  int killedMidway = 0;

  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int first = run * kWritesPerRun;
    Writer writer(db, first, kWritesPerRun, batches);
    ASSERT_TRUE(writer.Started());

    const bool lastRun = run == kRuns - 1;  // runs to the end, a normal exit
    const int killAfter =
        run == 0 ? -1 : std::uniform_int_distribution<int>(0, kWritesPerRun - 1)(random);
    const auto pause =
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
    int ack = -1;
    if (!lastRun && killAfter < 0) {
      // Run 0 dies at a random moment from its very start (opening, creating the file).
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
      writer.Kill();
    } else if (!lastRun) {
      while ((ack = writer.NextAck()) >= 0) {
        lastAck[CrashIntKey(ack)] = ack;
        lastAck[CrashStringKey(ack)] = ack;
        if (ack >= first + killAfter) break;
      }
      std::this_thread::sleep_for(pause);
      const int status = writer.Kill();
      if (WIFSIGNALED(status)) ++killedMidway;
    }
    // Everything already in the pipe was printed after its write returned: acknowledged too.
    while ((ack = writer.NextAck()) >= 0) {
      lastAck[CrashIntKey(ack)] = ack;
      lastAck[CrashStringKey(ack)] = ack;
    }
    if (lastRun) {
      const int status = writer.Wait();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    LogCapture log;
    SqlitePreferences store(db);
    ASSERT_TRUE(store.IsPersistent());
    for (int k = 0; k < kCrashIntKeys; ++k) {
      const std::string key = CrashIntKey(k);
      const int value = store.GetInt(key, -1);
      if (const auto it = lastAck.find(key); it != lastAck.end()) {
        EXPECT_GE(value, it->second) << key;
      }
      if (value >= 0) {
        EXPECT_EQ(value % kCrashIntKeys, k) << key << " holds another key's value";
        EXPECT_LT(value, first + kWritesPerRun) << key;
      }
    }
    for (int k = 0; k < kCrashStringKeys; ++k) {
      const std::string key = CrashStringKey(k);
      const std::string value = store.GetString(key, "");
      const auto it = lastAck.find(key);
      if (value.empty()) {
        EXPECT_TRUE(it == lastAck.end()) << key << " lost";
        continue;
      }
      const std::optional<int> number = CrashStringNumber(value);
      ASSERT_TRUE(number) << key << " is torn: " << value.substr(0, 40) << "...";
      EXPECT_EQ(*number % kCrashStringKeys, k) << key;
      if (it != lastAck.end()) {
        EXPECT_GE(*number, it->second) << key;
      }
    }
    if (batches && store.HasKey("pair_count")) {
      // The last batch that landed is there whole: every key it wrote, and its delete.
      const int n = store.GetInt("pair_count", -1);
      EXPECT_EQ(store.GetString("pair_text", ""), std::to_string(n));
      EXPECT_EQ(store.GetInt(CrashIntKey(n), -1), n);
      EXPECT_EQ(CrashStringNumber(store.GetString(CrashStringKey(n), "")), n);
      EXPECT_EQ(store.GetFloat("marker_" + std::to_string(n), -1), static_cast<float>(n));
      EXPECT_FALSE(store.HasKey("marker_" + std::to_string(n - 1)));
    } else if (batches) {
      EXPECT_FALSE(store.HasKey("pair_text"));
    }
    EXPECT_TRUE(log.Lines().empty()) << log.All();
    EXPECT_TRUE(folder.Find("preferences.db.damaged").empty());
  }
  EXPECT_EQ(lastAck.at(CrashIntKey(kRuns * kWritesPerRun - 1)), kRuns * kWritesPerRun - 1);
  // Most runs must really die in the middle of writing, or the test proves nothing.
  EXPECT_GE(killedMidway, kRuns / 2);
}

INSTANTIATE_TEST_SUITE_P(Writes, PreferencesCrash, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Batches" : "SingleKeys"; });

}  // namespace
}  // namespace bg
