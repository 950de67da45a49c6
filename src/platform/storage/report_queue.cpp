/*
 * Keeps outgoing reports in an in-memory deque and mirrors each change to a store, in memory or in
 * SQLite tables. Calls change the deque under the queue's mutex and append a job; one writer
 * thread applies the jobs in order, so the store follows the deque with a delay. The highest id
 * applied so far gates what can be handed out, which works because ids rise along the deque. On
 * the web there is no thread, and each job is applied inside the call that made it.
 */
#include "platform/storage/report_queue.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace bg {

// ---- memory store --------------------------------------------------------------------------

std::vector<QueuedReport> MemoryReportQueueStore::Load(size_t limit, int64_t* dropped) {
  std::lock_guard lock(mutex_);
  if (dropped) *dropped = dropped_;
  // Skips the oldest surplus: with 5 reports and a limit of 3, skip is 2 and the last three are
  // returned. The test also keeps the unsigned subtraction from wrapping when fewer are held.
  const size_t skip = reports_.size() > limit ? reports_.size() - limit : 0;
  return {reports_.begin() + static_cast<std::ptrdiff_t>(skip), reports_.end()};
}

bool MemoryReportQueueStore::Apply(const std::vector<QueuedReport>& added,
                                   const std::vector<int64_t>& removed, int64_t dropped) {
  std::lock_guard lock(mutex_);
  for (const QueuedReport& r : added) reports_.push_back(r);
  if (!removed.empty()) {
    std::unordered_set<int64_t> gone(removed.begin(), removed.end());
    std::erase_if(reports_, [&](const QueuedReport& r) { return gone.count(r.id) > 0; });
  }
  dropped_ = dropped;
  return true;
}

size_t MemoryReportQueueStore::Count() const {
  std::lock_guard lock(mutex_);
  return reports_.size();
}

// ---- SQLite store --------------------------------------------------------------------------

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS report_queue("
    "id INTEGER PRIMARY KEY, channel TEXT NOT NULL, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS report_queue_state("
    "name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

struct Statement {
  // Stays null when preparing fails, which the bool conversion reports; finalizing a null
  // statement does nothing, so the destructor needs no check.
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Statement() { sqlite3_finalize(s); }
  explicit operator bool() const { return s != nullptr; }
};

}  // namespace

SqliteReportQueueStore::SqliteReportQueueStore(SqlitePreferences& preferences)
    : preferences_(preferences) {}

std::vector<QueuedReport> SqliteReportQueueStore::Load(size_t limit, int64_t* dropped) {
  std::vector<QueuedReport> reports;
  // Set before anything can fail, so each early return below leaves the caller an empty list and a
  // count of zero.
  if (dropped) *dropped = 0;
  preferences_.WithConnection([&](sqlite3* db) {
    if (!db || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return;
    // Descending order lets LIMIT pick the newest rows; the reverse after the loop puts them back
    // oldest first, the order the queue relies on.
    Statement rows(db, "SELECT id, channel, body FROM report_queue ORDER BY id DESC LIMIT ?");
    if (!rows) return;
    sqlite3_bind_int64(rows.s, 1, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(rows.s) == SQLITE_ROW) {
      const auto* channel = reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 1));
      const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(rows.s, 2));
      // Read after the text call, so it is the length of the UTF-8 text. The body is built from
      // this length and is not cut at an embedded zero byte.
      const int bodyBytes = sqlite3_column_bytes(rows.s, 2);
      // A row that no report could have left is passed over, not sent.
      if (!channel || !body || bodyBytes <= 0 ||
          static_cast<size_t>(bodyBytes) > ReportQueue::kMaxReportBytes) {
        continue;
      }
      reports.push_back({sqlite3_column_int64(rows.s, 0), channel,
                         std::string(body, static_cast<size_t>(bodyBytes))});
    }
    std::reverse(reports.begin(), reports.end());
    Statement state(db, "SELECT value FROM report_queue_state WHERE name = 'dropped'");
    // No row exists until the first Apply has succeeded, and the zero set above then stands. A
    // negative stored count is raised to zero.
    if (state && sqlite3_step(state.s) == SQLITE_ROW && dropped) {
      *dropped = std::max<int64_t>(0, sqlite3_column_int64(state.s, 0));
    }
  });
  return reports;
}

bool SqliteReportQueueStore::Apply(const std::vector<QueuedReport>& added,
                                   const std::vector<int64_t>& removed, int64_t dropped) {
  // The body runs under the preferences' own non-recursive lock, so it must use only the
  // connection it is lent: calling a preferences method from in here would deadlock.
  const bool ok = preferences_.WithConnection([&](sqlite3* db) {
    if (!db) return false;
    // The tables are made once a connection (a damaged file is reopened as a new one).
    if (db != schemaFor_) {
      if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
      schemaFor_ = db;
    }
    // Takes the write lock at once, so a busy database is found here and not halfway through the
    // rows.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool fine = true;
    {
      // The inner block finalizes the three statements before COMMIT or ROLLBACK is run.
      Statement insert(db, "INSERT OR REPLACE INTO report_queue(id, channel, body) VALUES(?, ?, ?)");
      Statement remove(db, "DELETE FROM report_queue WHERE id = ?");
      Statement state(db,
                      "INSERT OR REPLACE INTO report_queue_state(name, value) VALUES('dropped', ?)");
      fine = insert && remove && state;
      for (const QueuedReport& r : added) {
        if (!fine) break;
        sqlite3_reset(insert.s);
        sqlite3_bind_int64(insert.s, 1, r.id);
        // SQLITE_STATIC makes no copy; the strings belong to `added`, which outlives each step.
        sqlite3_bind_text(insert.s, 2, r.channel.data(), static_cast<int>(r.channel.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insert.s, 3, r.body.data(), static_cast<int>(r.body.size()),
                          SQLITE_STATIC);
        fine = sqlite3_step(insert.s) == SQLITE_DONE;
      }
      for (int64_t id : removed) {
        if (!fine) break;
        sqlite3_reset(remove.s);
        sqlite3_bind_int64(remove.s, 1, id);
        fine = sqlite3_step(remove.s) == SQLITE_DONE;
      }
      if (fine) {
        sqlite3_bind_int64(state.s, 1, dropped);
        fine = sqlite3_step(state.s) == SQLITE_DONE;
      }
    }
    if (fine) fine = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite ends the transaction by itself on some errors, such as a full disk. Autocommit is
    // then on again and a ROLLBACK would only fail.
    if (!fine && !sqlite3_get_autocommit(db)) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!fine) schemaFor_ = nullptr;  // made again on the next write
    return fine;
  });
  if (!ok && !failureLogged_) {
    failureLogged_ = true;
    Log::Warning("report queue: the preferences file cannot keep reports; they are kept for "
                 "this session only");
  }
  return ok;
}

// ---- the queue -----------------------------------------------------------------------------

ReportQueue::ReportQueue(std::shared_ptr<ReportQueueStore> store, size_t capacity)
    : store_(std::move(store)), capacity_(std::max<size_t>(capacity, 1)) {
  for (QueuedReport& r : store_->Load(capacity_, &dropped_)) {
    // Numbering goes on after the highest id loaded: with 5, 6 and 9 the next id is 10 and
    // everything through 9 counts as written, so loaded reports can be handed out at once.
    nextId_ = std::max(nextId_, r.id + 1);
    entries_.push_back({std::move(r), false});
  }
  writtenThrough_ = nextId_ - 1;
#ifndef __EMSCRIPTEN__
  // Started last, when the members the loop uses are filled in; that is why the loading above
  // takes no lock.
  writer_ = std::thread([this] { WriterLoop(); });
#endif
}

ReportQueue::~ReportQueue() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so the writer cannot miss it between testing its condition and going to
    // sleep. The writer drains the remaining jobs before the join returns.
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void ReportQueue::PushJob(Job job) {
#ifdef __EMSCRIPTEN__
  // The page has no threads: the write is made at once (the browser's store is in memory).
  store_->Apply(job.added, job.removed, job.dropped);
  if (!job.added.empty()) writtenThrough_ = std::max(writtenThrough_, job.added.back().id);
#else
  jobs_.push_back(std::move(job));
  wake_.notify_one();
#endif
}

bool ReportQueue::Enqueue(std::string_view channel, std::string body) {
  if (body.empty() || body.size() > kMaxReportBytes) {
    Log::Warning("report queue: a report of " + std::to_string(body.size()) +
                 " bytes was refused");
    return false;
  }
  std::lock_guard lock(mutex_);
  Job job;
  // The id is taken under the lock, which keeps ids rising along the deque. The job gets its own
  // copy of the body, since the entry may be dropped before the writer reaches the job.
  job.added.push_back({nextId_++, std::string(channel), body});
  // With a capacity of 3 and ids 4, 5, 6 held, adding 7 removes 4 and raises the count by one. The
  // removal, the new report and the count share one job, hence one transaction. Reports already
  // out for sending can be dropped too.
  while (entries_.size() >= capacity_) {
    job.removed.push_back(entries_.front().report.id);
    entries_.pop_front();
    ++dropped_;
  }
  job.dropped = dropped_;
  entries_.push_back({{job.added.back().id, job.added.back().channel, std::move(body)}, false});
  PushJob(std::move(job));
  return true;
}

std::vector<QueuedReport> ReportQueue::TakeBatch(std::string_view channel, size_t maxCount,
                                                 size_t maxBytes) {
  std::vector<QueuedReport> batch;
  std::lock_guard lock(mutex_);
  size_t bytes = 0;
  for (Entry& e : entries_) {
    // Ids rise, so nothing after the first unwritten report can be written either.
    if (batch.size() >= maxCount || e.report.id > writtenThrough_) break;
    if (e.out || e.report.channel != channel) continue;
    // Stops instead of looking for a smaller report further on, which keeps the order. With a
    // limit of 100 and bodies of 60, 30 and 20, the first two go (90); a first body of 150 would
    // go alone.
    if (!batch.empty() && bytes + e.report.body.size() > maxBytes) break;
    bytes += e.report.body.size();
    e.out = true;
    batch.push_back(e.report);
  }
  return batch;
}

void ReportQueue::Accepted(const std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  std::lock_guard lock(mutex_);
  std::unordered_set<int64_t> gone(ids.begin(), ids.end());
  // An id that was dropped for capacity meanwhile matches nothing here, and deleting its absent
  // row still succeeds.
  std::erase_if(entries_, [&](const Entry& e) { return gone.count(e.report.id) > 0; });
  Job job;
  job.removed = ids;
  job.dropped = dropped_;
  PushJob(std::move(job));
}

void ReportQueue::Release(const std::vector<int64_t>& ids) {
  std::lock_guard lock(mutex_);
  std::unordered_set<int64_t> back(ids.begin(), ids.end());
  // A report taken out never left the deque, so clearing the flag restores its place. Ids dropped
  // in the meantime are ignored.
  for (Entry& e : entries_) {
    if (back.count(e.report.id)) e.out = false;
  }
}

bool ReportQueue::Writing(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  // Walks back from the newest and stops at the first written report, so only the unwritten tail
  // is looked at.
  for (auto it = entries_.rbegin(); it != entries_.rend() && it->report.id > writtenThrough_; ++it) {
    if (it->report.channel == channel) return true;
  }
  return false;
}

size_t ReportQueue::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

size_t ReportQueue::Size(std::string_view channel) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.report.channel == channel;
  }));
}

int64_t ReportQueue::TakeDroppedCount() {
  std::lock_guard lock(mutex_);
  const int64_t dropped = dropped_;
  if (dropped != 0) {
    dropped_ = 0;
    // An empty job carries a dropped count of zero, which resets the stored number; when nothing
    // was dropped no transaction is spent.
    PushJob(Job{});
  }
  return dropped;
}

void ReportQueue::Flush() {
  std::unique_lock lock(mutex_);
  // Both tests are needed: the writer takes a job off the list before applying it, so an empty
  // list can still mean a write in progress.
  idle_.wait(lock, [&] { return jobs_.empty() && !writing_; });
}

void ReportQueue::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopping, with everything written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    writing_ = true;
    // The store is called without the mutex, so Enqueue does not wait for the disk.
    lock.unlock();
    store_->Apply(job.added, job.removed, job.dropped);
    lock.lock();
    // Moves on even if Apply failed; otherwise TakeBatch would hold back these reports, and all
    // behind them, until a later job with additions.
    if (!job.added.empty()) writtenThrough_ = std::max(writtenThrough_, job.added.back().id);
    writing_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  idle_.notify_all();
}

std::shared_ptr<ReportQueueStore> PreferencesReportQueueStore() {
#ifndef __EMSCRIPTEN__
  // The queue's store keeps a reference to this object, so the preferences must outlive the queue.
  if (auto* sqlite = dynamic_cast<SqlitePreferences*>(&Preferences::Store())) {
    return std::make_shared<SqliteReportQueueStore>(*sqlite);
  }
#endif
  return std::make_shared<MemoryReportQueueStore>();
}

}  // namespace bg
