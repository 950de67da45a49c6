// The level map: building a page of sixty level buttons with its path, ground and decorations
// must take under 50 ms (the pictures already painted, as they are after the first page), and a
// frame while the page scrolls must draw in software in under 4 ms at the phone's resolution.
// Painting one theme's pictures the first time is timed too.
#include <benchmark/benchmark.h>

#include "map/level_map.h"
#include "map/map_art.h"
#include "map/map_file.h"
#include "map/map_page.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_kit.h"

namespace bg {
namespace {

void BM_PaintThemePictures(benchmark::State& state) {
  // Each run paints the pictures of a theme afresh (the game keeps them once painted), the
  // themes in turn, so every repetition paints as much as the first.
  const std::vector<std::string>& themes = MapFile::Themes();
  size_t next = 0;
  for (auto _ : state) MapArt::PaintAfresh(themes[next++ % themes.size()]);
}
BENCHMARK(BM_PaintThemePictures)->Iterations(3)->Unit(benchmark::kMillisecond);

struct MapWorld {
  MemoryPreferences prefs;
  World world;
  RenderSystem& rs;
  Transform* canvas = nullptr;
  MapLayout layout = MapFile::BuiltIn(60);
  MapPage page{1, 60};

  MapWorld() : rs(world.GetSubsystem<RenderSystem>()) {
    Preferences::SetStore(&prefs);
    Preferences::SetString("PlayerData", "{\"coin\":250,\"nextLevel\":31,\"boosterList\":[3,3,3,3,3]}");
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    GameObject& c = world.CreateObject("Canvas");
    RectTransform::Of(c);
    c.AddComponent<Canvas>();
    canvas = &c.transform();
  }
  ~MapWorld() { Preferences::SetStore(nullptr); }
  LevelMap& Build() {
    World::BuildScope scope(world);
    return BuildLevelMapPage(world, canvas, page, layout);
  }
};

void BM_BuildMapPage_60Levels(benchmark::State& state) {
  MapWorld m;
  m.world.Destroy(m.Build().gameObject());  // the pictures painted once, as after the first page
  m.world.Frame(1 / 60.0);
  for (auto _ : state) {
    LevelMap& page = m.Build();
    page.gameObject().SetActive(true);
    page.SetLevelNumberConfig();
    benchmark::DoNotOptimize(&page);
    state.PauseTiming();
    m.world.Destroy(page.gameObject());
    m.world.Frame(1 / 60.0);
    state.ResumeTiming();
  }
  state.counters["levels"] = 60;
}
BENCHMARK(BM_BuildMapPage_60Levels)->Unit(benchmark::kMillisecond);

void BM_MapPageScrollFrame_60Levels(benchmark::State& state) {
  MapWorld m;
  LevelMap& page = m.Build();
  page.gameObject().SetActive(true);
  page.SetLevelNumberConfig();
  page.scrollRect->SetVerticalNormalizedPosition(0.5f);
  m.world.Frame(1 / 60.0);
  RectTransform& content = *page.content;
  int frame = 0;
  for (auto _ : state) {
    // A fling: the whole page moves every frame.
    content.anchoredPosition.y += (frame++ / 40) % 2 ? -9.f : 9.f;
    m.world.Frame(1 / 60.0);
    if (!m.rs.frameChanged()) state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(m.rs.framebuffer().data());
  }
}
BENCHMARK(BM_MapPageScrollFrame_60Levels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
