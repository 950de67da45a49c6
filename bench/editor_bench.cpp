// The level editor's figures. A change to a 12x60 level, checked and redrawn at the phone's
// resolution by the software renderer (target: under 4 ms a frame). Rating a 30-shot level
// over 40 seeds (target: under 1 s in all), spread in slices over frames (counter
// "longest_slice_ms": no slice may make a frame longer than 20 ms). The share code of a 12x20
// level (counter "characters": under 200).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "editor/editor_scene.h"
#include "editor/level_editor.h"
#include "editor/level_rating.h"
#include "editor/share_code.h"
#include "level/file_utils.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/render/render_system.h"
#include "platform/storage/content.h"

namespace bg {
namespace {

LevelDraft Shipped(int n) {
  std::string error;
  return *LevelDraft::FromText(*ReadContentText(FileUtils::LevelPath(n)), "shipped", error);
}

// A level `rows` tall and 12 wide, its rows those of a shipped level over and over.
LevelDraft Tall(int shipped, int rows) {
  const LevelDraft from = Shipped(shipped);
  LevelDraft d = from;
  d.columns = 12;
  d.rows.clear();
  for (int r = 0; r < rows; ++r) {
    const auto& source = from.rows[static_cast<size_t>(r % from.Rows())];
    std::vector<std::string> row;
    for (int c = 0; c < d.Width(r); ++c) row.push_back(source[static_cast<size_t>(c) % source.size()]);
    d.rows.push_back(std::move(row));
  }
  return d;
}

void BM_EditorChangeFrame(benchmark::State& state) {
  HeadlessApp app;
  World& w = app.world();
  RenderSystem& rs = w.GetSubsystem<RenderSystem>();
  rs.SetDrawingEnabled(true);
  RegisterEditorScene(w, "home", "game");
  EditedLevel().Reset(Tall(25, 60));
  w.LoadSceneImmediate(kEditorSceneName);
  for (int i = 0; i < 5; ++i) {
    app.Step();
    rs.DrawNow();
  }
  int n = 0;
  for (auto _ : state) {
    // A slot painted and painted back: each is a change checked by the level checker.
    ++n;
    EditedLevel().Paint(n % 8, (n / 8) % 11, n % 2 ? "Ri" : "st");
    app.Step();
    rs.DrawNow();
  }
  state.counters["slots"] = 12 * 60;
  state.counters["faults"] = static_cast<double>(EditedLevel().Faults().size());
}
BENCHMARK(BM_EditorChangeFrame)->Unit(benchmark::kMillisecond);

void BM_RateThirtyShotLevel(benchmark::State& state) {
  const LevelDraft level = Shipped(34);
  double longest = 0;
  int slices = 0;
  for (auto _ : state) {
    LevelRating rating;
    rating.Start(level, kRatingSeeds, 1);
    // The first round (the level as it is) is what a 40-seed rating costs; the second plays
    // the suggestion.
    while (rating.Running() && rating.Summary().runs < kRatingSeeds) {
      const auto start = std::chrono::steady_clock::now();
      rating.Advance(kRatingSliceSeconds);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      ++slices;
    }
    benchmark::DoNotOptimize(rating.Summary().wins);
  }
  state.counters["shots"] = level.shots;
  state.counters["seeds"] = kRatingSeeds;
  state.counters["longest_slice_ms"] = longest;
  state.counters["slices"] = slices;
}
BENCHMARK(BM_RateThirtyShotLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShareCodeTwelveByTwenty(benchmark::State& state) {
  size_t longest = 0;
  for (auto _ : state) {
    for (int n : {10, 25, 34, 40, 52, 60}) {
      const std::string code = ShareCode(Tall(n, 20));
      longest = std::max(longest, code.size());
      benchmark::DoNotOptimize(code.data());
    }
  }
  state.counters["characters"] = static_cast<double>(longest);
}
BENCHMARK(BM_ShareCodeTwelveByTwenty)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg

namespace bg {
namespace {
// The check alone, for the change frame above: the level written, read back and checked.
void BM_CheckTallLevel(benchmark::State& state) {
  const LevelDraft d = Tall(25, 60);
  for (auto _ : state) benchmark::DoNotOptimize(CheckDraft(d).size());
}
BENCHMARK(BM_CheckTallLevel)->Unit(benchmark::kMillisecond);
}  // namespace
}  // namespace bg
