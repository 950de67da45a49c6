// What handing one analytics report to the durable queue costs the frame thread (the file write
// happens on the queue's own thread). Target: under 50 us per report.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/storage/preferences.h"
#include "platform/storage/report_queue.h"

namespace {

void BM_ReportOnTheFrameThread(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bg-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  {
    bg::SqlitePreferences prefs(folder / "preferences.db");
    bg::ReportQueue queue(std::make_shared<bg::SqliteReportQueueStore>(prefs), 100000);
    // A typical event: shared annotations plus a progression.
    const std::string body =
        R"({"v":2,"user_id":"8c1f0a9e-5d2b-4c8e-9a41-2f0c7e1b3d55","client_ts":1767000000,)"
        R"("sdk_version":"rest api v2","os_version":"linux 6","manufacturer":"unknown",)"
        R"("device":"desktop","platform":"linux","session_id":"0f8a6c2e-1b3d-4e5f-8a9b-0c1d2e3f4a5b",)"
        R"("session_num":3,"category":"progression","event_id":"Complete:Level 12","attempt_num":1})";
    for (auto _ : state) {
      queue.Enqueue("gameanalytics", body);
    }
    queue.Flush();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ReportOnTheFrameThread)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
