// Plays the shipped level 1 in the real game scene, headless, and writes the screenshots of
// docs/screenshots/: the level in play (aiming), the win popup, the out-of-shots popup and the
// pause popup. Usage: screenshots_helper OUTPUT_DIR
#include <cstdio>
#include <set>
#include <string>

#include "level/bubble.h"
#include "level/level.h"
#include "level/level_utils.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "bot/level_bot.h"
#include "play/player_bubbles.h"
#include "support/screenshot_session.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

using test::Click;

// The same-colour group a shot of `colour` would make at (row, column).
int GroupAt(const Level& level, int row, int column, ColorBubbleType colour) {
  std::set<std::pair<int, int>> seen{{row, column}};
  std::vector<std::pair<int, int>> open{{row, column}};
  int size = 1;
  while (!open.empty()) {
    auto [r, c] = open.back();
    open.pop_back();
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      const Bubble* b = level.GetTile(nr, nc);
      const ColorBubble* cb = b ? b->AsColor() : nullptr;
      if (!cb || cb->Type != colour || !seen.insert({nr, nc}).second) continue;
      ++size;
      open.push_back({nr, nc});
    }
  }
  return size;
}

// The aim whose landing makes the biggest group (or, with `worst`, the smallest).
float ChooseAngle(const PlayScene& scene, bool worst) {
  const Level* level = scene.logic->GetLevel();
  const Bubble* shot = scene.bubbles->CurrentBubble();
  const ColorBubble* colour = shot ? shot->AsColor() : nullptr;
  ShotTracer::Field field = LevelBot::CaptureField(scene);
  float best = 90;
  int bestValue = worst ? 1 << 30 : -1;
  for (float a = 31; a <= 149; a += 0.5f) {
    Vec2 dir;
    LevelBot::AimPoint(scene, a, &dir);
    LevelBot::Landing l = LevelBot::Predict(scene, field, dir);
    if (l.row < 0) continue;
    int value = colour && level ? GroupAt(*level, l.row, l.column, colour->Type) : 0;
    value = value * 100 + l.row;  // deeper landings break ties
    if (worst ? value < bestValue : value > bestValue) {
      bestValue = value;
      best = a;
    }
  }
  return best;
}

void Fire(HeadlessApp& app, const PlayScene& scene, float angle, bool hold = false) {
  Vec2 point = LevelBot::AimPoint(scene, angle);
  Vec2 start = point;
  start.y = point.y * 0.6f + 200 * 0.4f;
  app.Press(start);
  app.Step();
  app.Move(point);
  app.Step();
  if (hold) return;
  app.Release(point);
  app.Step();
}

struct Session : test::GameSceneSession {
  // A damaged record (with level 1's stars stored) instead of a healthy one when given.
  explicit Session(int nextLevel, const std::string& damagedRecord = "") {
    if (!damagedRecord.empty()) {
      Preferences::SetInt("level_stars_1", 3);
      Preferences::SetString("PlayerData", damagedRecord);
    } else if (nextLevel > 1) {
      test::StorePlayer(nextLevel);
    }
    BuildGame();
  }
  GameScreen& screen() { return *scene.screen; }
  PlayField& field() { return *scene.play.field; }
  bool WaitShoot(double s) { return app.RunUntil([&] { return screen().CanPlayerShoot() || scene.play.logic->GameWon || scene.play.logic->GameLost; }, s); }
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  {
    Session s(1);
    s.app.RunFor(2.5);  // goals popup gone, tutorial open
    Click(s.app.world(), "OkButton");
    s.app.RunFor(0.8);
    int shots = 0;
    while (!s.scene.play.logic->GameWon && shots < 60) {
      if (!s.WaitShoot(8)) break;
      if (s.scene.play.logic->GameWon || s.scene.play.logic->GameLost) break;
      const float angle = ChooseAngle(s.scene.play, false);
      if (shots == 3) {
        Fire(s.app, s.scene.play, angle, true);
        s.app.RunFor(0.3);
        s.Shot(out + "/level-in-play.png");
        s.app.Release(LevelBot::AimPoint(s.scene.play, angle));
        s.app.Step();
      } else {
        Fire(s.app, s.scene.play, angle);
      }
      ++shots;
      if (shots == 2) {
        s.WaitShoot(8);
        Click(s.app.world(), "PauseButton");
        s.app.RunFor(1.0);
        s.Shot(out + "/pause-popup.png");
        Click(s.app.world(), "ContinueButton");
        s.app.RunFor(0.8);
      }
    }
    std::printf("level 1: %s after %d shots\n", s.scene.play.logic->GameWon ? "won" : "not won", shots);
    if (s.app.RunUntil([&] { return s.screen().popupCount() > 0; }, 10)) {
      s.app.RunFor(1.6);
      s.Shot(out + "/win-popup.png");
      // "Next" sets up level 2 in place and tells its goals.
      Click(s.app.world(), "NextButton");
      s.app.RunFor(0.7);
      s.Shot(out + "/next-level-goals.png");
    }
  }
  {
    // A damaged player record: play goes on from what was recovered, and the player is told.
    Session s(1, "{\"coin\":250,\"nextLev");
    s.app.RunFor(2.2);
    s.Shot(out + "/damaged-progress-notice.png");
  }
  {
    Session s(2);
    s.app.RunFor(2.5);
    int shots = 0;
    while (!s.scene.play.logic->GameLost && !s.scene.play.logic->GameWon && shots < 80) {
      if (!s.WaitShoot(8)) break;
      if (s.scene.play.logic->GameLost || s.scene.play.logic->GameWon) break;
      Fire(s.app, s.scene.play, ChooseAngle(s.scene.play, true));
      ++shots;
    }
    std::printf("level 2 played badly: %s after %d shots\n", s.scene.play.logic->GameLost ? "out of shots" : "no verdict", shots);
    if (s.app.RunUntil([&] { return s.screen().popupCount() > 0; }, 5)) {
      s.app.RunFor(1.2);
      s.Shot(out + "/out-of-shots-popup.png");
    }
  }
  return 0;
}
