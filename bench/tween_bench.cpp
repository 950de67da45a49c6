// Tween update cost: 500 running tweens in one frame, and a whole frame of a busy scene
// (2,000 objects with per-frame hooks, 500 tweens, 200 waiting routines). Target: the whole
// frame under 0.5 ms.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/tween/tweens.h"

namespace bg {
namespace {

constexpr float kFrame = 1.f / 60.f;

// The mix the game runs: moves and scroll moves, relative shakes, scale pops, fades and
// dealt-bubble paths. Every tween loops forever so the count stays at 500.
void StartTweens(World& w, const std::vector<GameObject*>& objects, int count) {
  Tweens& tweens = Tweens::Of(w);
  for (int i = 0; i < count; ++i) {
    GameObject& o = *objects[static_cast<size_t>(i) % objects.size()];
    const float d = 0.2f + 0.01f * static_cast<float>(i % 17);
    Tween t;
    switch (i % 5) {
      case 0: t = tweens.LocalMove(o, {1, 2, 0}, d); break;
      case 1: t = tweens.MoveBy(o, {0.1f, 0.05f, 0}, d); break;
      case 2: t = tweens.Scale(o, 1.2f, d); break;
      case 3: {
        auto* alpha = new float(1);  // leaked on purpose: lives for the benchmark
        t = tweens.Fade(o, [alpha] { return *alpha; }, [alpha](float a) { *alpha = a; }, 0, d);
        break;
      }
      default:
        t = tweens.Path(o, {{1, 0.5f, 0}, {2, 0, 0}}, d);
        break;
    }
    t.SetLoops(-1, LoopType::Yoyo).SetEase(i % 2 ? Ease::OutQuad : Ease::Linear);
  }
}

std::vector<GameObject*> MakeObjects(World& w, int count) {
  std::vector<GameObject*> objects;
  GameObject& root = w.CreateObject("field");
  for (int i = 0; i < count; ++i) {
    objects.push_back(&w.CreateObject("bubble", &root.transform()));
  }
  return objects;
}

void BM_Tweens500Running(benchmark::State& state) {
  World w;
  StartTweens(w, MakeObjects(w, 500), 500);
  w.Frame(kFrame);  // every tween has started
  Tweens& tweens = Tweens::Of(w);
  w.time.deltaTime = w.time.unscaledDeltaTime = kFrame;
  for (auto _ : state) tweens.Update(w);
  state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
}
BENCHMARK(BM_Tweens500Running);

// 500 tweens as the landing ripple makes them: 250 two-step shake sequences.
void BM_Tweens500InShakeSequences(benchmark::State& state) {
  World w;
  auto objects = MakeObjects(w, 250);
  Tweens& tweens = Tweens::Of(w);
  for (GameObject* o : objects) {
    tweens.NewSequence()
        .Append(tweens.LocalMoveBy(*o, {0.12f, 0, 0}, 0.15f).SetEase(Ease::Linear))
        .Append(tweens.LocalMoveBy(*o, {-0.12f, 0, 0}, 0.2f).SetEase(Ease::Linear))
        .SetLoops(-1);
  }
  w.Frame(kFrame);
  w.time.deltaTime = w.time.unscaledDeltaTime = kFrame;
  for (auto _ : state) tweens.Update(w);
  state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
}
BENCHMARK(BM_Tweens500InShakeSequences);

// Starting and finishing short tweens (a shot starts a dozen): 500 moves created, completed at
// once and their slots recycled.
void BM_Start500MovesAndComplete(benchmark::State& state) {
  World w;
  auto objects = MakeObjects(w, 500);
  Tweens& tweens = Tweens::Of(w);
  for (auto _ : state) {
    for (GameObject* o : objects) {
      tweens.LocalMove(*o, {1, 2, 0}, 0.1f).OnComplete([] {});
    }
    tweens.KillAll(true);
  }
}
BENCHMARK(BM_Start500MovesAndComplete);

struct Busy : Component {
  float t = 0;
  void Update() override { t += world().time.deltaTime; }
};

void BM_Frame2000Objects500Tweens200Routines(benchmark::State& state) {
  World w;
  auto objects = MakeObjects(w, 2000);
  std::vector<Busy*> hosts;
  for (GameObject* o : objects) hosts.push_back(&o->AddComponent<Busy>());
  StartTweens(w, objects, 500);
  for (int i = 0; i < 200; ++i) {
    hosts[static_cast<size_t>(i) * 10]->StartRoutine([](float wait) -> Routine {
      for (;;) co_await Wait(wait);
    }(0.5f + 0.01f * static_cast<float>(i)));
  }
  w.Frame(kFrame);
  for (auto _ : state) w.Frame(kFrame);
  state.counters["tweens"] = static_cast<double>(Tweens::Of(w).ActiveCount());
  state.counters["routines"] = static_cast<double>(w.routines().RunningCount());
}
BENCHMARK(BM_Frame2000Objects500Tweens200Routines);

}  // namespace
}  // namespace bg
