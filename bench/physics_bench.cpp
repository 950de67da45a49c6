// Physics with a full field: 800 grid bubbles with circle triggers that touch their neighbours,
// under one grid object, and a shot bubble (dynamic, gravity scale 0) moved by hand through the
// field. Grid bubbles are dynamic bodies with gravity scale 0 (arg 0) or kinematic ones (arg 1),
// which make no contacts among themselves.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/rigidbody_2d.h"

namespace bg {
namespace {

constexpr int kColumns = 10;
constexpr int kRows = 80;

struct Field {
  World world;
  GameObject* grid = nullptr;
  GameObject* shot = nullptr;
  std::vector<GameObject*> bubbles;

  explicit Field(bool kinematicGrid) {
    world.time.fixedDeltaTime = 0.02f;
    int bubbleLayer = Layers::NameToLayer("Bubble");
    grid = &world.CreateObject("Grid");
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        GameObject& b = world.CreateObject("Bubble", &grid->transform());
        b.layer = bubbleLayer;
        b.transform().localPosition = {column + (row % 2) * 0.5f, 40 - row * 0.866f};
        b.AddComponent<CircleCollider2D>().SetRadius(0.5f);
        auto& body = b.AddComponent<Rigidbody2D>();
        body.SetGravityScale(0);
        if (kinematicGrid) body.SetBodyType(RigidbodyType2D::Kinematic);
        bubbles.push_back(&b);
      }
    }
    shot = &world.CreateObject("Shot");
    shot->layer = bubbleLayer;
    shot->AddComponent<CircleCollider2D>().SetRadius(0.5f);
    shot->AddComponent<Rigidbody2D>().SetGravityScale(0);
    shot->transform().localPosition = {4.5f, -30};
    for (int i = 0; i < 60; ++i) world.Frame(0.02);  // the resting field falls asleep
  }

  // The shot flies up and down through the lower rows.
  void MoveShot(int64_t i) {
    float y = -30 + static_cast<float>(i % 200) * 0.3f;
    shot->transform().localPosition = {4.5f + std::sin(static_cast<float>(i) * 0.1f), y};
  }
};

void BM_PhysicsFrameRestingField(benchmark::State& state) {
  Field f(state.range(0) != 0);
  int64_t i = 0;
  for (auto _ : state) {
    f.MoveShot(i++);
    f.world.Frame(0.02);  // one physics step
  }
}
BENCHMARK(BM_PhysicsFrameRestingField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Scrolling moves the grid object: all 800 bodies are pushed and wake up every step.
void BM_PhysicsFrameScrollingField(benchmark::State& state) {
  Field f(state.range(0) != 0);
  int64_t i = 0;
  for (auto _ : state) {
    f.MoveShot(i);
    f.grid->transform().localPosition = {0, -0.01f * static_cast<float>(i++ % 500)};
    f.world.Frame(0.02);
  }
}
BENCHMARK(BM_PhysicsFrameScrollingField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A busy frame for the pools: 20 bubbles go back and 20 come out again.
void BM_PhysicsFramePoolChurn(benchmark::State& state) {
  Field f(state.range(0) != 0);
  int64_t i = 0;
  for (auto _ : state) {
    f.MoveShot(i);
    for (int k = 0; k < 20; ++k) {
      GameObject* b = f.bubbles[static_cast<size_t>((i * 20 + k) % (kRows * kColumns))];
      b->SetActive(false);
      b->SetActive(true);
    }
    ++i;
    f.world.Frame(0.02);
  }
}
BENCHMARK(BM_PhysicsFramePoolChurn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The aim casts one ray a frame while the finger moves.
void BM_PhysicsAimRaycast(benchmark::State& state) {
  Field f(state.range(0) != 0);
  Physics2D& physics = Physics2D::Of(f.world);
  int mask = Layers::GetMask({"Wall", "Bubble"});
  int64_t i = 0;
  for (auto _ : state) {
    float angle = 0.6f + static_cast<float>(i++ % 100) * 0.02f;
    RaycastHit2D hit = physics.Raycast({4.5f, -35}, {std::cos(angle), std::sin(angle)},
                                       Physics2D::kInfinity, mask);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_PhysicsAimRaycast)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PhysicsOverlapPoint(benchmark::State& state) {
  Field f(state.range(0) != 0);
  Physics2D& physics = Physics2D::Of(f.world);
  int64_t i = 0;
  for (auto _ : state) {
    Collider2D* c = physics.OverlapPoint({static_cast<float>(i++ % 10), 20});
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_PhysicsOverlapPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bg
