// Plays a level of its own in the real game scene, headless, and writes pictures of the play
// field's effects as they come in play: a shot's trail in flight, a big group popping, the
// praise banner after the bubbles it held fell, and a bomb's blast.
// Usage: juice_screenshots_helper OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>
#include <string>

#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/level.h"
#include "level/level_utils.h"
#include "level/object_pool.h"
#include "platform/storage/content.h"
#include "play/bubble_destroy_animation.h"
#include "play/game_logic.h"
#include "bot/level_bot.h"
#include "play/particles.h"
#include "play/player_bubbles.h"
#include "support/screenshot_session.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

// An aim that the tracer says settles the shot in (row, column): the middle of the aims that do.
std::optional<float> AimInto(const PlayScene& play, int row, int column) {
  const ShotTracer::Field field = LevelBot::CaptureField(play);
  std::vector<float> hits;
  for (float a = 30.5f; a <= 149.5f; a += 0.1f) {
    Vec2 dir;
    LevelBot::AimPoint(play, a, &dir);
    const LevelBot::Landing l = LevelBot::Predict(play, field, dir);
    if (l.row == row && l.column == column) hits.push_back(a);
  }
  if (hits.empty()) return std::nullopt;
  return hits[hits.size() / 2];
}

// A finger pressed below the aim, moved onto it and lifted.
void Fire(HeadlessApp& app, const PlayScene& play, float angle) {
  const Vec2 aim = LevelBot::AimPoint(play, angle);
  app.Press({aim.x, aim.y * 0.6f + 200 * 0.4f});
  app.Step();
  app.Move(aim);
  app.Step();
  app.Release(aim);
}

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  // The shipped content with level 1 replaced: six reds (with the shot) hold an iron bubble up,
  // and a bomb waits on the right. Red is the only colour, so every shot is red.
  const auto content = std::filesystem::temp_directory_path() / ("bg_juice_" + std::to_string(::getpid()));
  std::filesystem::copy(ContentRoot(), content, std::filesystem::copy_options::recursive);
  {
    std::ofstream f(content / "levels" / "1.json");
    f << R"({"number": 1, "columns": 10, "shots": 17, "stars": [250, 460, 560], "background": "meadow",
      "colors": ["Red"], "boosters": [], "goals": ["99 Red"], "rows": [
      "ir st ir st ir st ir st ir st", " st ir st ir st ir st ir st", "ir st ir st ir st ir st ir st",
      " R R R R R . st bm st", ". . . ir . . . . . ."]})";
  }
  SetContentRoot(content);
  int status = 0;
  {
    test::GameSceneSession s;
    // The cards of the special bubbles were seen before: the level starts after its goals.
    Preferences::SetInt(PreferenceKeys::BubbleCardsSeen, 0x7fffffff);
    s.BuildGame();
    HeadlessApp& app = s.app;
    World& w = app.world();
    GameScene& scene = s.scene;
    PlayScene& play = scene.play;
    auto shot = [&](const std::string& name) { s.Shot(out + "/" + name); };
    auto ready = [&] { return app.RunUntil([&] { return scene.screen->CanPlayerShoot(); }, 8); };
    app.RunFor(2.5);
    test::Click(w, "OkButton");
    app.RunFor(0.8);
    // The big group: the trail on the way, the pops, then the praise once the blue has fallen.
    std::optional<float> angle = ready() ? AimInto(play, 3, 5) : std::nullopt;
    if (!angle) {
      std::printf("no aim into the group\n");
      status = 1;
    } else {
      Bubble* flying = play.bubbles->CurrentBubble();
      Fire(app, play, *angle);
      app.RunFor(0.2);
      shot("juice-shot-trail.png");
      app.RunUntil([&] { return !flying->IsShooting(); }, 3);
      app.RunUntil([&] { return play.particles->LiveBursts() >= 3; }, 2);
      app.RunFor(0.05);
      shot("juice-pop.png");
      if (app.RunUntil([&] { return play.praise->LastStep() == 0; }, 3)) {
        app.RunFor(0.35);
        shot("juice-praise.png");
      } else {
        std::printf("no praise after the big group\n");
        status = 1;
      }
    }

    // The bomb: a shot beside it sets it off.
    angle = ready() ? AimInto(play, 4, 7) : std::nullopt;
    if (!angle) angle = AimInto(play, 4, 8);
    if (!angle) {
      std::printf("no aim beside the bomb\n");
      status = 1;
    } else {
      Bubble* flying = play.bubbles->CurrentBubble();
      Fire(app, play, *angle);
      app.RunUntil([&] { return !flying->IsShooting(); }, 3);
      // The shot pops first, the bomb a moment later.
      app.RunUntil([&] { return play.particles->LiveBursts() >= 2; }, 2);
      app.RunFor(0.12);
      shot("juice-blast.png");
    }
  }
  SetContentRoot({});
  std::filesystem::remove_all(content);
  return status;
}
