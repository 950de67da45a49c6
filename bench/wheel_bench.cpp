// The prize wheel: every frame of a spin and of the prize's flight afterwards must draw in
// software in under 4 ms at the phone's resolution. The run spins again and again (the wait put
// back each time), so the timed frames are the wheel turning, the prize growing, flying and
// shrinking, and the sparkle; "slowest_ms" is the slowest single frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "account/data_manager.h"
#include "economy/reward_system.h"
#include "level/game_configuration.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/spin_wheel_popup.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

void BM_SpinWheelFrame(benchmark::State& state) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  Preferences::SetString(PK::PlayerData, "{\"coin\":250,\"nextLevel\":12,\"boosterList\":[3,3,3,3,3]}");
  {
    World world;
    RenderSystem& rs = world.GetSubsystem<RenderSystem>();
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    GameConfiguration config;
    GameObject& services = world.CreateObject("Services");
    services.AddComponent<DataManager>(config);
    services.AddComponent<RewardSystem>().gameConfig = &config;
    GameObject& c = world.CreateObject("Canvas");
    RectTransform::Of(c);
    c.AddComponent<Canvas>();
    RegisterSpinWheelPopupTemplate();
    GameObject* root = Resources::Instantiate(world, "Popups/SpinWheelPopup", &c.transform());
    auto* wheel = root ? root->GetComponent<SpinWheelPopup>() : nullptr;
    if (!wheel) {
      state.SkipWithError("no wheel");
      Preferences::SetStore(nullptr);
      return;
    }
    world.Frame(1 / 60.0);
    double slowest = 0, fullDraws = 0, damagedPixels = 0;
    for (auto _ : state) {
      if (!wheel->isSpinning() && !wheel->isAnimatingPrize()) {
        state.PauseTiming();
        Preferences::SetString(PK::NextSpinTime, ToStoredForm(Clock::Current().Now().AddSeconds(-60)));
        wheel->OnStartSpinButtonClicked();
        state.ResumeTiming();
      }
      const auto start = std::chrono::steady_clock::now();
      world.Frame(1 / 60.0);
      slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      benchmark::DoNotOptimize(rs.framebuffer().data());
      if (rs.frameChanged() && rs.lastDrawWasFull()) ++fullDraws;
      for (const IntRect& r : rs.damage()) damagedPixels += static_cast<double>(r.width) * r.height;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["full_draws"] = benchmark::Counter(fullDraws, benchmark::Counter::kAvgIterations);
    state.counters["damaged_px"] = benchmark::Counter(damagedPixels, benchmark::Counter::kAvgIterations);
  }
  Resources::ClearTemplates();
  Preferences::SetStore(nullptr);
}
BENCHMARK(BM_SpinWheelFrame)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
