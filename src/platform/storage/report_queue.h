#pragma once
// The durable queue of reports bound for the outside collectors (analytics events, and later
// crash reports). The game hands a report over and forgets it; the queue keeps it in the
// preferences file until a collector has accepted it, so that a crash, a kill or a lost
// connection loses nothing.
//
// The frame thread only copies the report into memory (Enqueue); a writer thread of the queue
// puts each one into the file in a transaction of its own, in the order given. Removals after
// an acceptance go the same way. The queue is bounded: past `capacity` reports the oldest ones
// are dropped first, and how many were dropped is kept (in the file too) until someone takes
// the number to report it.
//
// A report is handed out for sending only once the writer has put it in the file, so that a kill
// with a batch on the wire never loses a report the collector did not take. (Should the file
// refuse a write, the report is as kept as it will be, and goes out anyway.)
//
// A report taken out for sending (TakeBatch) is not handed out again until it is given back
// (Release, after a failed send) or removed (Accepted). After a kill between a collector's
// acceptance and the removal reaching the file, the report is sent again at the next start:
// each report carries an id of its own so that a collector can tell a repeat.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bg {

class SqlitePreferences;

struct QueuedReport {
  int64_t id = 0;
  std::string channel;  // which collector it goes to
  std::string body;
};

// Where the reports are kept.
class ReportQueueStore {
 public:
  virtual ~ReportQueueStore() = default;
  // The newest `limit` reports, oldest first, and the number dropped not yet reported.
  virtual std::vector<QueuedReport> Load(size_t limit, int64_t* dropped) = 0;
  // One transaction: adds `added`, removes `removed` and records `dropped`. False (logged) when
  // it did not reach the store.
  virtual bool Apply(const std::vector<QueuedReport>& added, const std::vector<int64_t>& removed,
                     int64_t dropped) = 0;
};

// For tests: a store that keeps its content across queues like a file would.
class MemoryReportQueueStore final : public ReportQueueStore {
 public:
  std::vector<QueuedReport> Load(size_t limit, int64_t* dropped) override;
  bool Apply(const std::vector<QueuedReport>& added, const std::vector<int64_t>& removed,
             int64_t dropped) override;
  size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::deque<QueuedReport> reports_;
  int64_t dropped_ = 0;
};

// Two tables of their own in the preferences file, through the store's connection. With no
// file in use (memory-only or read-only preferences) the reports live for this session only.
class SqliteReportQueueStore final : public ReportQueueStore {
 public:
  explicit SqliteReportQueueStore(SqlitePreferences& preferences);
  std::vector<QueuedReport> Load(size_t limit, int64_t* dropped) override;
  bool Apply(const std::vector<QueuedReport>& added, const std::vector<int64_t>& removed,
             int64_t dropped) override;

 private:
  SqlitePreferences& preferences_;
  bool failureLogged_ = false;
  const void* schemaFor_ = nullptr;  // the connection the tables were made on
};

// The store for the game's report queue: the preferences file's tables when the preferences
// keep a file, otherwise memory for this session (the web keeps its preferences in the
// browser's storage, with no file for the queue).
std::shared_ptr<ReportQueueStore> PreferencesReportQueueStore();

class ReportQueue {
 public:
  static constexpr size_t kDefaultCapacity = 2000;
  // A report longer than this is refused (logged), so a runaway payload cannot fill the file.
  static constexpr size_t kMaxReportBytes = 64 * 1024;

  explicit ReportQueue(std::shared_ptr<ReportQueueStore> store,
                       size_t capacity = kDefaultCapacity);
  // Writes out whatever is still waiting for the writer.
  ~ReportQueue();
  ReportQueue(const ReportQueue&) = delete;
  ReportQueue& operator=(const ReportQueue&) = delete;

  // Frame thread: cheap, never touches the file. False when the report was refused.
  bool Enqueue(std::string_view channel, std::string body);
  // Up to `maxCount` reports of `channel`, oldest first, written, not already out, whose bodies
  // add up to at most `maxBytes` (the first one always fits).
  std::vector<QueuedReport> TakeBatch(std::string_view channel, size_t maxCount, size_t maxBytes);
  // The collector took these: they leave the queue and the file.
  void Accepted(const std::vector<int64_t>& ids);
  // The send failed: these go back into line, in their old places.
  void Release(const std::vector<int64_t>& ids);

  // Whether reports of `channel` are waiting for the writer before they can be handed out.
  bool Writing(std::string_view channel) const;

  size_t Size() const;
  size_t Size(std::string_view channel) const;
  // The number of reports dropped since the last call (kept in the file until taken).
  int64_t TakeDroppedCount();
  // Waits until the writer has applied everything handed to it so far (tests, shutdown).
  void Flush();

 private:
  struct Entry {
    QueuedReport report;
    bool out = false;
  };
  struct Job {
    std::vector<QueuedReport> added;
    std::vector<int64_t> removed;
    int64_t dropped = 0;
  };
  void PushJob(Job job);  // with mutex_ held
  void WriterLoop();

  std::shared_ptr<ReportQueueStore> store_;
  size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Entry> entries_;  // oldest first, ids rising
  std::deque<Job> jobs_;
  bool writing_ = false;
  bool stopping_ = false;
  int64_t nextId_ = 1;
  int64_t writtenThrough_ = 0;  // every report with an id up to this one has been written
  int64_t dropped_ = 0;
  std::thread writer_;
};

}  // namespace bg
