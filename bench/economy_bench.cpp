// The life countdown's share of a frame on the real clock and a file-backed store: a wall-clock
// read every frame and a read of the life count when the shown second changes; no write until a
// life is earned. Arg 0 is the same world without the countdown, for the ratio.
// Target: under a microsecond a frame beyond the world without it (a frame is 16 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "economy/check_for_free_lives.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

void BM_LivesCountdownFrame(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "bg-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    SqlitePreferences store(std::filesystem::path(folder) / "preferences.db");
    Preferences::SetStore(&store);
    Preferences::SetInt(PreferenceKeys::NumLives, 3);
    Preferences::SetString(PreferenceKeys::NextLifeTime, ToStoredForm(Clock::Current().Now().AddSeconds(1800)));
    HeadlessApp app;
    GameObject& holder = app.world().CreateObject("Lives");
    if (state.range(0) == 1) holder.AddComponent<CheckForFreeLives>();
    app.Step();
    for (auto _ : state) app.Step();
    state.SetLabel(state.range(0) == 1 ? "with the countdown" : "without");
    Preferences::SetStore(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_LivesCountdownFrame)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace bg
