// Grid walks on a full field of 12 columns and 60 rows (about 690 bubbles), the largest a
// level grows to.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "level/bubble.h"
#include "level/level.h"
#include "level/level_utils.h"
#include "platform/core/random.h"

namespace bg {
namespace {

constexpr int kRows = 60;
constexpr int kColumns = 12;

// Bubbles that belong to no scene object: the walks read only their slot and kind.
struct Field {
  Level level{kRows, kColumns};
  std::vector<std::unique_ptr<ColorBubble>> bubbles;

  explicit Field(int colours, uint64_t seed = 7) {
    Random random(seed);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < level.WidthOfRow(r); ++c) {
        auto b = std::make_unique<ColorBubble>();
        b->Type = static_cast<ColorBubbleType>(random.Range(0, colours));
        b->Row = r;
        b->Column = c;
        level.Tiles[static_cast<size_t>(r)][static_cast<size_t>(c)] = b.get();
        bubbles.push_back(std::move(b));
      }
    }
  }
  ColorBubble* At(int r, int c) const {
    return level.Tiles[static_cast<size_t>(r)][static_cast<size_t>(c)]->AsColor();
  }
  // Empties row `r`, so everything below it hangs from nothing.
  void CutRow(int r) {
    for (auto& slot : level.Tiles[static_cast<size_t>(r)]) slot = nullptr;
  }
};

void BM_GetMatches_OneColour(benchmark::State& state) {
  Field f(1);  // the whole field is one group: the deepest walk there is
  for (auto _ : state) benchmark::DoNotOptimize(LevelUtils::GetMatches(f.level, *f.At(30, 6)));
}
BENCHMARK(BM_GetMatches_OneColour);

void BM_GetMatches_ThreeColours(benchmark::State& state) {
  Field f(3);
  for (auto _ : state) benchmark::DoNotOptimize(LevelUtils::GetMatches(f.level, *f.At(59, 6)));
}
BENCHMARK(BM_GetMatches_ThreeColours);

void BM_FindFloatingIslands_AllHeld(benchmark::State& state) {
  Field f(4);
  for (auto _ : state) benchmark::DoNotOptimize(LevelUtils::FindFloatingIslands(f.level));
}
BENCHMARK(BM_FindFloatingIslands_AllHeld);

void BM_FindFloatingIslands_AllFall(benchmark::State& state) {
  Field f(4);
  f.CutRow(1);  // rows 2..59 become one floating island of about 670 bubbles
  for (auto _ : state) benchmark::DoNotOptimize(LevelUtils::FindFloatingIslands(f.level));
}
BENCHMARK(BM_FindFloatingIslands_AllFall);

void BM_GetRing_ExplosionOrder(benchmark::State& state) {
  // The explosion order walks rings 0..19 around the shot.
  Field f(4);
  Bubble* centre = f.At(30, 6);
  for (auto _ : state) {
    size_t n = 0;
    for (int radius = 0; radius < 20; ++radius) n += LevelUtils::GetRing(f.level, *centre, radius).size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_GetRing_ExplosionOrder);

void BM_GetRing_Radius5(benchmark::State& state) {
  Field f(4);
  Bubble* centre = f.At(30, 6);
  for (auto _ : state) benchmark::DoNotOptimize(LevelUtils::GetRing(f.level, *centre, 5));
}
BENCHMARK(BM_GetRing_Radius5);

}  // namespace
}  // namespace bg
