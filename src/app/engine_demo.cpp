/*
 * Runs a scripted physics, tween and coroutine demo that reports its progress as text lines. The
 * registered scene makes a floor, a banner and a director; the director's Start counts the run,
 * starts the banner tween and launches a routine that drops five balls. Each ball reports its own
 * landing and removal, and the routine ends once the last one is gone.
 */
#include "app/engine_demo.h"

#include <cstdio>

#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"

namespace bg {
namespace {

using Report = std::function<void(const std::string&)>;

// Puts the world time in front of a message, as in "[t=0.30] ball 2 dropped".
std::string At(World& w, const std::string& what) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[t=%.2f] ", w.time.time);
  return buf + what;
}

// A ball reports the first time it reaches the floor, then is recycled after a moment.
class DemoBall : public Component {
 public:
  DemoBall(int number, Report report) : number_(number), report_(std::move(report)) {}

 protected:
  void OnTriggerEnter2D(Collider2D& other) override {
    // Only the first touch of the floor counts. Without the flag, another contact in the half
    // second before removal would report and schedule the ball again.
    if (landed_ || other.gameObject().name() != "Floor") return;
    landed_ = true;
    report_(At(world(), "ball " + std::to_string(number_) + " reached the floor"));
    world().Destroy(gameObject(), 0.5f);
  }
  void OnDestroy() override {
    report_(At(world(), "ball " + std::to_string(number_) + " removed"));
  }

 private:
  int number_;
  Report report_;
  bool landed_ = false;
};

// Drops a ball every 0.3 s from staggered heights and pulses the banner with a tween.
class DemoDirector : public Component {
 public:
  explicit DemoDirector(Report report) : report_(std::move(report)) {}

 protected:
  void Start() override {
    int runs = Preferences::GetInt("demo_runs", 0) + 1;
    Preferences::SetInt("demo_runs", runs);
    report_("demo run " + std::to_string(runs) + " (kept across runs)");

    GameObject* banner = world().Find("Banner");
    if (banner) {
      Tweens::Of(world())
          .Scale(*banner, 1.5f, 0.4f)
          .OnComplete([this] { report_(At(world(), "banner tween complete")); });
    }
    StartRoutine(DropBalls());
  }

 private:
  Routine DropBalls() {
    for (int i = 1; i <= 5; ++i) {
      GameObject& ball = world().CreateObject("Ball" + std::to_string(i));
      // Ball i starts at x = i - 2 and y = 2 + i / 2, so the balls run from (-1, 2.5) to (3, 4.5).
      ball.transform().localPosition = {-2.f + static_cast<float>(i), 2.f + 0.5f * static_cast<float>(i), 0};
      ball.AddComponent<Rigidbody2D>();
      ball.AddComponent<CircleCollider2D>().SetRadius(0.3f);
      ball.AddComponent<DemoBall>(i, report_);
      report_(At(world(), "ball " + std::to_string(i) + " dropped"));
      co_await Wait(0.3);
    }
    // Ball5 is dropped last and from the greatest height, so its removal stands for that of all
    // five.
    co_await WaitUntil([this] { return !world().Find("Ball5"); });
    report_(At(world(), "all balls landed and cleared"));
  }

  Report report_;
};

}  // namespace

void RegisterEngineDemo(World& world, std::function<void(const std::string&)> report) {
  // The callback is copied into the scene builder, so it outlives this call and serves each load
  // of the scene.
  world.RegisterScene("Demo", [report](World& w) {
    GameObject& floor = w.CreateObject("Floor");
    floor.transform().localPosition = {0, -4, 0};
    floor.AddComponent<BoxCollider2D>().SetSize({20, 0.5f});
    w.CreateObject("Banner");
    w.CreateObject("Director").AddComponent<DemoDirector>(report);
  });
}

}  // namespace bg
