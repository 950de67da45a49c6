// The software renderer at the phone's resolution: a busy frame of 1,500 sprites and 40 UI
// elements (panels, images, outlined text) must draw in under 4 ms when everything moves; a
// frame where one thing moves paints only around it; a still frame costs only the check that
// nothing changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_layout.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bg {
namespace {

struct Scene {
  World world;
  RenderSystem& rs;
  std::vector<SpriteRenderer*> sprites;

  explicit Scene(int spriteCount, int uiCount) : rs(world.GetSubsystem<RenderSystem>()) {
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam.orthographicSize = 8;  // 60 pixels a unit
    const float ppu = 60;
    const Color colors[] = {{1, 0.36f, 0.39f, 1}, {0.4f, 0.75f, 0.96f, 1}, {0.25f, 0.85f, 0.3f, 1},
                            {0.92f, 0.6f, 0.3f, 1}, {0.65f, 0.25f, 0.8f, 1}, {1, 0.92f, 0.05f, 1}};
    std::vector<Sprite> bubbles, dots;
    for (const Color& c : colors) {
      bubbles.push_back(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(54, c), ppu));
      dots.push_back(ProceduralArt::MakeSprite(ProceduralArt::Disc(16, c, 0.5f), ppu));
    }
    Random rnd(7);
    for (int i = 0; i < spriteCount; ++i) {
      // A level's worth of bubbles; the rest are small guide dots, sparks and score pieces.
      bool bubble = i < 300;
      auto& sr = world.CreateObject("S").AddComponent<SpriteRenderer>(
          bubble ? bubbles[static_cast<size_t>(i) % bubbles.size()] : dots[static_cast<size_t>(i) % dots.size()]);
      sr.transform().localPosition = {rnd.Range(-4.5f, 4.5f), rnd.Range(-8.f, 8.f), 0};
      sr.order = bubble ? 0 : 5;
      if (i % 7 == 0) sr.color.a = 0.6f;
      sprites.push_back(&sr);
    }
    GameObject& canvasObj = world.CreateObject("Canvas");
    RectTransform::Of(canvasObj);
    canvasObj.AddComponent<Canvas>();
    Sprite panel = ProceduralArt::PanelSprite(20, {1, 0.95f, 0.85f, 1}, {0.95f, 0.8f, 0.6f, 1}, {0.5f, 0.3f, 0.1f, 1}, 3);
    Sprite icon = ProceduralArt::MakeSprite(ProceduralArt::Icon(IconKind::Coin, 40), 1);
    for (int i = 0; i < uiCount; ++i) {
      GameObject& o = world.CreateObject("UI", &canvasObj.transform());
      auto& rt = RectTransform::Of(o);
      float x = static_cast<float>((i % 4) * 130 + 75), y = static_cast<float>((i / 4) * 90 + 60);
      switch (i % 4) {
        case 0: {
          rt.SetAnchor({0, 0}, {120, 70}, {x, y});
          auto& img = o.AddComponent<Image>(panel);
          img.type = ImageType::Sliced;
          break;
        }
        case 1:
          rt.SetAnchor({0, 0}, {40, 40}, {x, y});
          o.AddComponent<Image>(icon);
          break;
        case 2: {
          rt.SetAnchor({0, 0}, {120, 40}, {x, y});
          auto& t = o.AddComponent<Text>("Level " + std::to_string(i));
          t.fontSize = 28;
          t.bold = true;
          t.outlineColor = Color::Black();
          t.outlineWidth = 2;
          break;
        }
        default:
          rt.SetAnchor({0, 0}, {120, 20}, {x, y});
          o.AddComponent<Image>().color = {0.2f, 0.6f, 0.3f, 0.8f};
          break;
      }
    }
    rs.DrawNow();  // glyph caches warm, as after the first frame
  }
};

void BM_SoftwareFrame_1500Sprites_40Ui(benchmark::State& state) {
  Scene scene(1500, 40);
  int frame = 0;
  for (auto _ : state) {
    // Everything moves a little, so the frame really is drawn.
    float dx = (frame++ % 2) ? 0.01f : -0.01f;
    for (SpriteRenderer* s : scene.sprites) s->transform().localPosition.x += dx;
    scene.world.Frame(1 / 60.0);
    if (!scene.rs.frameChanged()) state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(scene.rs.framebuffer().data());
  }
  state.counters["sprites"] = 1500;
  state.counters["ui"] = 40;
}
BENCHMARK(BM_SoftwareFrame_1500Sprites_40Ui)->Unit(benchmark::kMillisecond);

// The same scene with 20,000 sprites, all moving: the target is under 8 ms a frame.
void BM_SoftwareFrame_20000MovingSprites(benchmark::State& state) {
  Scene scene(20000, 40);
  int frame = 0;
  for (auto _ : state) {
    float dx = (frame++ % 2) ? 0.01f : -0.01f;
    for (SpriteRenderer* s : scene.sprites) s->transform().localPosition.x += dx;
    scene.world.Frame(1 / 60.0);
    if (!scene.rs.frameChanged()) state.SkipWithError("the frame was not drawn");
    benchmark::DoNotOptimize(scene.rs.framebuffer().data());
  }
  state.counters["sprites"] = 20000;
}
BENCHMARK(BM_SoftwareFrame_20000MovingSprites)->Unit(benchmark::kMillisecond);

// A level at rest with one small thing moving (the fox breathing, a glint): only the
// rectangles around it are painted again.
void BM_OneSpriteMovesFrame_1500Sprites_40Ui(benchmark::State& state) {
  Scene scene(1500, 40);
  scene.world.Frame(1 / 60.0);
  SpriteRenderer& moving = *scene.sprites[150];
  int frame = 0;
  for (auto _ : state) {
    moving.transform().localPosition.y += (frame++ % 2) ? 0.02f : -0.02f;
    scene.world.Frame(1 / 60.0);
    if (!scene.rs.frameChanged() || scene.rs.lastDrawWasFull()) state.SkipWithError("not a partial frame");
  }
}
BENCHMARK(BM_OneSpriteMovesFrame_1500Sprites_40Ui)->Unit(benchmark::kMicrosecond);

void BM_StillFrame_1500Sprites_40Ui(benchmark::State& state) {
  Scene scene(1500, 40);
  scene.world.Frame(1 / 60.0);
  for (auto _ : state) {
    scene.world.Frame(1 / 60.0);
    if (scene.rs.frameChanged()) state.SkipWithError("a still frame was drawn");
  }
}
BENCHMARK(BM_StillFrame_1500Sprites_40Ui)->Unit(benchmark::kMicrosecond);

// The pictures the demo draws at start-up for a 540 x 960 screen.
void BM_StartupArt(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) benchmark::DoNotOptimize(ProceduralArt::GlossyCircle(54, {1, 0.4f, 0.4f, 1}));
    benchmark::DoNotOptimize(ProceduralArt::PanelSprite(28, {1, 1, 1, 1}, {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 1}, 4));
    for (int k = 0; k < 5; ++k) benchmark::DoNotOptimize(ProceduralArt::Icon(static_cast<IconKind>(k), 48));
  }
}
BENCHMARK(BM_StartupArt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
