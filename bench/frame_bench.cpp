// One frame of a busy scene: many objects with per-frame hooks, waiting routines and running
// tweens, as in a level with a full grid and effects in flight; and the frames of a wave of pops
// drawn by the software renderer.
#include <benchmark/benchmark.h>

#include "platform/backend/headless/headless_app.h"
#include "platform/render/art.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tweens.h"
#include "play/particles.h"

namespace bg {
namespace {

class Spinner : public Component {
 protected:
  void Update() override { transform().localRotation += 10.f * world().time.deltaTime; }
};

class Waiter : public Component {
 protected:
  void Start() override { StartRoutine(Loop()); }

 private:
  Routine Loop() {
    for (;;) co_await Wait(1000.0);
  }
};

void BM_BusyFrame(benchmark::State& state) {
  HeadlessApp app;
  World& w = app.world();
  std::vector<GameObject*> objects;
  for (int i = 0; i < 2000; ++i) {
    GameObject& o = w.CreateObject("bubble");
    o.AddComponent<Spinner>();
    if (i < 200) o.AddComponent<Waiter>();
    objects.push_back(&o);
  }
  Tweens& tweens = Tweens::Of(w);
  for (int i = 0; i < 500; ++i) {
    tweens.Move(*objects[static_cast<size_t>(i)], Vec3{1000, 1000, 0}, 1e6f);
  }
  app.Step();
  for (auto _ : state) app.Step();
  state.counters["objects"] = static_cast<double>(w.objectCount());
  state.counters["routines"] = static_cast<double>(w.routines().RunningCount());
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

// A full wave of pops on a drawn screen at the phone's resolution: a level's 300 bubbles, 40 of
// them popping at once and a bomb going off among them, for the whole life of the sparks (each
// iteration starts the wave again and draws every frame of it). The software frame target is
// 4 ms a frame: hold the time divided by the counter "frames" (the frames of one wave) against it.
void BM_PopWaveFrames(benchmark::State& state) {
  World world;
  RenderSystem& rs = world.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(540, 960);
  rs.SetDrawingEnabled(true);
  world.CreateObject("Camera").AddComponent<Camera>().orthographicSize = 8;  // 60 pixels a unit
  const Color colours[] = {{0.9f, 0.22f, 0.23f, 1}, {0.18f, 0.5f, 0.88f, 1}, {0.22f, 0.71f, 0.29f, 1},
                           {0.97f, 0.83f, 0.24f, 1}};
  std::vector<Sprite> bubbles;
  for (const Color& c : colours) bubbles.push_back(ProceduralArt::MakeSprite(ProceduralArt::GlossyCircle(60, c), 60));
  std::vector<Vec2> slots;
  for (int r = 0; r < 30; ++r) {
    for (int c = 0; c < 10; ++c) {
      const Vec2 p{-4.5f + static_cast<float>(c) + (r % 2 ? 0.5f : 0.f), 7.5f - static_cast<float>(r) * 0.87f};
      world.CreateObject("Bubble").AddComponent<SpriteRenderer>(bubbles[static_cast<size_t>(r + c) % 4]).transform().localPosition = {p.x, p.y, 0};
      slots.push_back(p);
    }
  }
  ParticleField& sparks = world.CreateObject("Particles").AddComponent<ParticleField>();
  rs.DrawNow();
  const double frame = 1 / 60.0;
  const int framesPerWave = static_cast<int>(ParticleField::LongestBurst / frame) + 2;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) sparks.Pop(slots[static_cast<size_t>(i * 3 + 60)], colours[i % 4]);
    sparks.Blast(slots[150], {1, 0.62f, 0.2f, 1});
    for (int f = 0; f < framesPerWave; ++f) {
      world.Frame(frame);
      benchmark::DoNotOptimize(rs.framebuffer().data());
    }
    frames += framesPerWave;
    if (!sparks.Idle()) state.SkipWithError("the sparks outlived their wave");
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PopWaveFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
