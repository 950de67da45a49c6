// One preferences write on a file-backed store, as the frame thread does it every second.
// Target: well under 100 us per write.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/storage/preferences.h"

namespace {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bg-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path File() const { return path_ / "preferences.db"; }

 private:
  std::filesystem::path path_;
};

bg::SqlitePreferences::Durability DurabilityOf(const benchmark::State& state) {
  return state.range(0) == 0 ? bg::SqlitePreferences::Durability::ProcessCrash
                             : bg::SqlitePreferences::Durability::PowerLoss;
}

// A store with a realistic number of keys (stars and scores of a few hundred levels).
void Fill(bg::SqlitePreferences& store) {
  for (int level = 1; level <= 300; ++level) {
    store.SetInt("level_stars_" + std::to_string(level), 3);
    store.SetInt("level_score_" + std::to_string(level), 1000 + level);
  }
}

void BM_PreferencesSetInt(benchmark::State& state) {
  BenchFolder folder;
  bg::SqlitePreferences store(folder.File(), DurabilityOf(state));
  Fill(store);
  int coins = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.SetInt("num_coins", ++coins));
  }
  state.SetLabel(state.range(0) == 0 ? "synchronous=NORMAL" : "synchronous=FULL");
}
BENCHMARK(BM_PreferencesSetInt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PreferencesSetString(benchmark::State& state) {
  BenchFolder folder;
  bg::SqlitePreferences store(folder.File(), DurabilityOf(state));
  Fill(store);
  const std::string record = R"({"coin":250,"nextLevel":12,"boosterList":[3,0,1,3,2]})";
  int n = 0;
  for (auto _ : state) {
    // The due time of the next life changes every write, like the timers do.
    benchmark::DoNotOptimize(
        store.SetString(n % 2 ? "PlayerData" : "next_life_time",
                        n % 2 ? record : "-85849155" + std::to_string(64854775808LL + n)));
    ++n;
  }
  state.SetLabel(state.range(0) == 0 ? "synchronous=NORMAL" : "synchronous=FULL");
}
BENCHMARK(BM_PreferencesSetString)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PreferencesGetInt(benchmark::State& state) {
  BenchFolder folder;
  bg::SqlitePreferences store(folder.File());
  Fill(store);
  store.SetInt("num_coins", 250);
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.GetInt("num_coins", 0));
  }
}
BENCHMARK(BM_PreferencesGetInt)->Unit(benchmark::kMicrosecond);

}  // namespace
