// One frame of a busy scene: many objects with per-frame hooks, waiting routines and running
// tweens, as in a level with a full grid and effects in flight.
#include <benchmark/benchmark.h>

#include "platform/backend/headless/headless_app.h"
#include "platform/tween/tweens.h"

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

}  // namespace
}  // namespace bg
