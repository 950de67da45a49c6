#include "platform/storage/report_queue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/storage/preferences.h"
#include "storage_test_support.h"

namespace bg {
namespace {

using testing::TempFolder;

std::vector<std::string> Bodies(const std::vector<QueuedReport>& reports) {
  std::vector<std::string> bodies;
  for (const QueuedReport& r : reports) bodies.push_back(r.body);
  return bodies;
}

std::vector<int64_t> Ids(const std::vector<QueuedReport>& reports) {
  std::vector<int64_t> ids;
  for (const QueuedReport& r : reports) ids.push_back(r.id);
  return ids;
}

TEST(ReportQueue, KeepsReportsInTheFileUntilAccepted) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  {
    SqlitePreferences prefs(file);
    prefs.SetInt("num_coins", 120);
    ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs));
    for (const char* body : {"a", "b", "c", "d"}) queue.Enqueue("events", body);
    queue.Enqueue("other", "x");
    queue.Flush();
    auto batch = queue.TakeBatch("events", 2, 1000);
    ASSERT_EQ(Bodies(batch), (std::vector<std::string>{"a", "b"}));
    queue.Accepted(Ids(batch));
    // Out for sending but not accepted when the game stops.
    EXPECT_EQ(Bodies(queue.TakeBatch("events", 1, 1000)), std::vector<std::string>{"c"});
  }
  SqlitePreferences prefs(file);
  // The queue's tables are no damage to the values beside them.
  EXPECT_EQ(prefs.Condition().state, StoreCondition::State::Healthy);
  EXPECT_EQ(prefs.GetInt("num_coins", 0), 120);
  ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs));
  EXPECT_EQ(Bodies(queue.TakeBatch("events", 10, 1000)), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(Bodies(queue.TakeBatch("other", 10, 1000)), std::vector<std::string>{"x"});
  // New reports follow the old ones.
  queue.Enqueue("events", "e");
  queue.Flush();
  EXPECT_EQ(Bodies(queue.TakeBatch("events", 10, 1000)), std::vector<std::string>{"e"});
}

TEST(ReportQueue, BatchesRespectCountBytesAndWhatIsOut) {
  ReportQueue queue(std::make_shared<MemoryReportQueueStore>());
  for (const char* body : {"1111", "22", "333333", "4"}) queue.Enqueue("c", body);
  queue.Flush();
  // The byte limit stops the batch before a report that does not fit, keeping the order.
  auto first = queue.TakeBatch("c", 10, 7);
  EXPECT_EQ(Bodies(first), (std::vector<std::string>{"1111", "22"}));
  // A report larger than the limit still goes out alone.
  auto second = queue.TakeBatch("c", 10, 3);
  EXPECT_EQ(Bodies(second), std::vector<std::string>{"333333"});
  // A failed send puts reports back in their old places.
  queue.Release(Ids(first));
  EXPECT_EQ(Bodies(queue.TakeBatch("c", 10, 100)), (std::vector<std::string>{"1111", "22", "4"}));
  EXPECT_TRUE(queue.TakeBatch("c", 10, 100).empty());
  EXPECT_FALSE(queue.Enqueue("c", std::string(ReportQueue::kMaxReportBytes + 1, 'x')));
  EXPECT_FALSE(queue.Enqueue("c", ""));
}

TEST(ReportQueue, DropsTheOldestWhenFullAndTellsTheCountOnce) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  {
    SqlitePreferences prefs(file);
    ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs), 3);
    for (const char* body : {"1", "2", "3", "4", "5"}) queue.Enqueue("c", body);
    EXPECT_EQ(queue.Size(), 3u);
  }
  SqlitePreferences prefs(file);
  ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs), 3);
  EXPECT_EQ(Bodies(queue.TakeBatch("c", 10, 100)), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_EQ(queue.TakeDroppedCount(), 2);
  EXPECT_EQ(queue.TakeDroppedCount(), 0);
  queue.Flush();
  ReportQueue again(std::make_shared<SqliteReportQueueStore>(prefs), 3);
  EXPECT_EQ(again.TakeDroppedCount(), 0);
}

// A process killed at once after handing reports over and after an acceptance: every report
// handed over and flushed is there at the next start, and no accepted one comes back.
TEST(ReportQueue, AKillLosesNoReportAndBringsBackNoAcceptedOne) {
  TempFolder folder;
  const auto file = folder / "preferences.db";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* prefs = new SqlitePreferences(file);
    auto* queue = new ReportQueue(std::make_shared<SqliteReportQueueStore>(*prefs));
    for (int i = 0; i < 50; ++i) queue->Enqueue("c", std::to_string(i));
    queue->Flush();
    queue->Accepted(Ids(queue->TakeBatch("c", 20, 1 << 20)));
    queue->TakeBatch("c", 5, 1 << 20);  // out when the kill comes
    queue->Flush();
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  SqlitePreferences prefs(file);
  ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs));
  auto left = Bodies(queue.TakeBatch("c", 100, 1 << 20));
  ASSERT_EQ(left.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(left[static_cast<size_t>(i)], std::to_string(i + 20));
}

// A store whose writes wait until the test lets them through.
class GatedStore final : public ReportQueueStore {
 public:
  std::vector<QueuedReport> Load(size_t limit, int64_t* dropped) override { return inner.Load(limit, dropped); }
  bool Apply(const std::vector<QueuedReport>& added, const std::vector<int64_t>& removed,
             int64_t dropped) override {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
    return inner.Apply(added, removed, dropped);
  }
  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }

  MemoryReportQueueStore inner;
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

// A report on the wire is already in the file: a kill while the collector holds the batch
// cannot lose it.
TEST(ReportQueue, AReportGoesOutOnlyOnceItIsWritten) {
  auto store = std::make_shared<GatedStore>();
  ReportQueue queue(store);
  queue.Enqueue("c", "fresh");
  EXPECT_TRUE(queue.TakeBatch("c", 10, 100).empty());
  EXPECT_TRUE(queue.Writing("c"));
  EXPECT_FALSE(queue.Writing("other"));
  store->Open();
  queue.Flush();
  EXPECT_FALSE(queue.Writing("c"));
  EXPECT_EQ(Bodies(queue.TakeBatch("c", 10, 100)), std::vector<std::string>{"fresh"});
  EXPECT_EQ(store->inner.Count(), 1u);
}

TEST(ReportQueue, WithoutAFileTheReportsStillGoOut) {
  TempFolder folder;
  SqlitePreferences prefs("/proc/no-such-folder/preferences.db");
  ReportQueue queue(std::make_shared<SqliteReportQueueStore>(prefs));
  queue.Enqueue("c", "kept in memory");
  queue.Flush();
  EXPECT_EQ(Bodies(queue.TakeBatch("c", 10, 100)), std::vector<std::string>{"kept in memory"});
}

}  // namespace
}  // namespace bg
