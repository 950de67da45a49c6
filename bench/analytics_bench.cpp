// What one analytics report costs the frame thread, from the game's call to the report waiting in
// the durable queue (the file write happens on the queue's own thread). Target: under 50 us.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"
#include "services/firebase_manager.h"

namespace {

template <class Report>
void RunReports(benchmark::State& state, Report report) {
  std::string pattern = (std::filesystem::temp_directory_path() / "bg-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  bg::Log::SetMinimumLevel(bg::LogLevel::Warning);
  {
    bg::SqlitePreferences prefs(folder / "preferences.db");
    bg::Preferences::SetStore(&prefs);
    prefs.SetInt(bg::PreferenceKeys::LastSelectedLevel, 12);
    bg::AnalyticsSettings settings;  // no keys: every report stays queued
    {
      bg::World world;
      {
        bg::World::BuildScope scope(world);
        bg::GameObject& object = world.CreateObject("Analytics");
        auto& analytics = object.AddComponent<bg::AnalyticsManager>();
        analytics.settings = &settings;
        analytics.queueStore = std::make_shared<bg::SqliteReportQueueStore>(prefs);
        object.AddComponent<bg::FirebaseManager>().settings = &settings;
      }
      for (auto _ : state) report();
      bg::AnalyticsManager::Instance->Queue()->Flush();
    }
    bg::Preferences::SetStore(nullptr);
  }
  bg::Log::SetMinimumLevel(bg::LogLevel::Info);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void BM_LevelWinReports(benchmark::State& state) {
  // The win popup's two reports.
  RunReports(state, [] {
    bg::AnalyticsManager::Instance->Event_Level_Success(12);
    bg::FirebaseManager::Instance->FirebaseArgumentEvent(bg::EventConstant::LevelWin,
                                                         bg::EventConstant::LevelNo, 12);
  });
}
BENCHMARK(BM_LevelWinReports)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
