// The level bot's full play of a level, headless: physics at the fixed step, routines and
// tweens on the virtual clock, no drawing. The target is under 30 ms of CPU for a level of 30
// shots, so that every level times 100 seeds checks in well under a minute.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "bot/level_bot.h"

namespace bg {
namespace {

// A level of 30 shots whose goal cannot be met: the bot fires all thirty, on a full field of
// four colours with a few blockers, as a long level plays.
std::filesystem::path WriteThirtyShotLevel() {
  auto dir = std::filesystem::temp_directory_path() / ("bg_play_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  std::ofstream f(dir / "levels" / "1.json");
  f << R"({"number": 1, "columns": 10, "shots": 30, "stars": [500, 1000, 1500],
    "colors": ["Red", "Blue", "Green", "Yellow"], "boosters": [], "goals": ["999 Red"], "rows": [
    "1 1 2 2 3 3 4 4 1 1", " 2 2 3 3 st 4 1 1 2", "3 3 4 4 1 1 2 2 3 3", " 4 4 1 1 2 2 3 3 4",
    "1 1 2 2 3 3 4 4 1 1", " 2 2 3 st 3 4 1 1 2", "3 3 4 4 1 1 2 2 3 3", " 4 4 1 1 2 2 3 3 4",
    "1 1 2 2 3 3 4 4 1 1", " 2 2 3 3 4 4 1 1 2", "3 3 4 4 1 1 2 2 3 3", " 4 4 1 1 2 2 3 3 4"]})";
  return dir;
}

// Argument: the length of a virtual frame in milliseconds (20: one physics step a frame, as
// the bot plays by default; 33: a phone at 30 frames a second; 100: the longest frame the
// engine takes, five physics steps each).
void BM_BotPlaysThirtyShotLevel(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  auto dir = WriteThirtyShotLevel();
  SetContentRoot(dir);
  LevelBot::Options options;
  options.frameSeconds = static_cast<double>(state.range(0)) / 1000.0;
  uint64_t seed = 1;
  int shots = 0;
  for (auto _ : state) {
    BotRun run = LevelBot::Play(1, seed++, options);
    shots += run.shotsUsed;
    if (!run.ok()) state.SkipWithError(run.failures.front().c_str());
  }
  state.counters["shots"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kAvgIterations);
  SetContentRoot({});
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BotPlaysThirtyShotLevel)->Arg(20)->Arg(33)->Arg(100)->Unit(benchmark::kMillisecond);

// What one shot costs on a tall level, per shot: ten shots on a level of `rows` rows of four
// colours (10 rows, then 1,000, the level reader's limit). The target is under 2 ms a shot on
// the tallest: a shot costs what it touches, not the size of the grid.
void BM_BotShotOnTallLevel(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  const int rows = static_cast<int>(state.range(0));
  auto dir = std::filesystem::temp_directory_path() / ("bg_tall_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  {
    std::ofstream f(dir / "levels" / "1.json");
    f << R"({"number": 1, "columns": 10, "shots": 10, "stars": [500, 1000, 1500],
      "colors": ["Red", "Blue", "Green", "Yellow"], "boosters": [], "goals": ["999 Red"], "rows": [)";
    const char* even[] = {"1 1 2 2 3 3 4 4 1 1", "3 3 4 4 1 1 2 2 3 3"};
    const char* odd[] = {" 2 2 3 3 4 4 1 1 2", " 4 4 1 1 2 2 3 3 4"};
    for (int r = 0; r < rows; ++r) f << (r ? ", " : "") << '"' << (r % 2 ? odd[(r / 2) % 2] : even[(r / 2) % 2]) << '"';
    f << "]}";
  }
  SetContentRoot(dir);
  uint64_t seed = 1;
  int shots = 0;
  for (auto _ : state) {
    BotRun run = LevelBot::Play(1, seed++);
    shots += run.shotsUsed;
    if (!run.ok()) state.SkipWithError(run.failures.front().c_str());
  }
  state.counters["s_per_shot"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetContentRoot({});
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BotShotOnTallLevel)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// Shipped levels as tuned, to the verdict.
void BM_BotPlaysShippedLevel(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  uint64_t seed = 1;
  int shots = 0;
  for (auto _ : state) {
    BotRun run = LevelBot::Play(static_cast<int>(state.range(0)), seed++);
    shots += run.shotsUsed;
  }
  state.counters["shots"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BotPlaysShippedLevel)->Arg(1)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
