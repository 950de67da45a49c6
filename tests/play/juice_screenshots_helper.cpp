// Plays the shipped level 1 in the real game scene, headless, and writes pictures of the play
// field's effects: a shot's trail in flight, a group popping, a bomb's blast and the praise
// banner. Usage: juice_screenshots_helper OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/game_scene.h"
#include "level/bubble.h"
#include "level/bubble_pool.h"
#include "level/level.h"
#include "level/level_utils.h"
#include "level/object_pool.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "play/bubble_destroy_animation.h"
#include "play/game_logic.h"
#include "play/level_bot.h"
#include "play/particles.h"
#include "play/player_bubbles.h"
#include "ui/animated_button.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

GameObject* FindActive(GameObject& o, const std::string& name) {
  if (o.name() == name && o.activeInHierarchy()) return &o;
  for (GameObject* c : o.children()) {
    if (GameObject* f = FindActive(*c, name)) return f;
  }
  return nullptr;
}

void Click(World& w, const std::string& name) {
  for (GameObject* root : w.roots()) {
    if (GameObject* o = FindActive(*root, name)) {
      if (auto* b = o->GetComponent<AnimatedButton>()) b->OnPointerClick(0);
      return;
    }
  }
}

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = argc > 1 ? argv[1] : ".";
  std::filesystem::create_directories(out);
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  HeadlessApp app{1.0 / 60.0};
  World& w = app.world();
  RenderSystem& render = w.GetSubsystem<RenderSystem>();
  render.SetScreenSize(540, 960);
  render.SetDrawingEnabled(true);
  RegisterGameScene(w);
  SetGameSceneOpensNextLevel(true);
  GameScene scene = BuildGameSceneParts(w);
  auto shot = [&](const std::string& name) {
    render.DrawNow();
    render.SavePng(out + "/" + name);
    std::printf("wrote %s/%s\n", out.c_str(), name.c_str());
  };
  app.RunFor(2.5);
  Click(w, "OkButton");
  app.RunFor(0.8);
  PlayScene& play = scene.play;
  app.RunUntil([&] { return scene.screen->CanPlayerShoot(); }, 8);

  // A shot that makes a group: its trail, then its pops.
  Bubble* flying = play.bubbles->CurrentBubble();
  const ColorBubble* colour = flying ? flying->AsColor() : nullptr;
  float angle = 90;
  const ShotTracer::Field traced = LevelBot::CaptureField(play);
  for (float a = 60; a <= 120 && colour; a += 0.5f) {
    Vec2 dir;
    LevelBot::AimPoint(play, a, &dir);
    const LevelBot::Landing l = LevelBot::Predict(play, traced, dir);
    if (l.row < 0) continue;
    int same = 0;
    for (auto [r, c] : LevelUtils::NeighbourSlots(l.row, l.column)) {
      const Bubble* n = play.logic->GetLevel()->GetTile(r, c);
      same += n && n->AsColor() && n->AsColor()->Type == colour->Type ? 1 : 0;
    }
    if (same >= 2) {
      angle = a;
      break;
    }
  }
  const Vec2 aim = LevelBot::AimPoint(play, angle);
  app.Press({aim.x, aim.y * 0.6f + 200 * 0.4f});
  app.Step();
  app.Move(aim);
  app.Step();
  app.Release(aim);
  app.RunFor(0.22);
  shot("juice-shot-trail.png");
  app.RunUntil([&] { return !flying || !flying->IsShooting(); }, 3);
  app.RunUntil([&] { return play.particles->LiveBursts() > 0; }, 2);
  app.RunFor(0.05);
  shot("juice-pop.png");
  app.RunUntil([&] { return scene.screen->CanPlayerShoot(); }, 8);
  app.RunFor(1);

  // A bomb's blast in the middle of the grid, through the same effect pool a bomb uses.
  const Level* level = play.logic->GetLevel();
  Bubble* middle = nullptr;
  for (int r = level->Rows - 1; r >= 0 && !middle; --r) {
    for (int c = 3; c < level->WidthOfRow(r) && !middle; ++c) middle = level->GetTile(r, c);
  }
  if (ObjectPool* pool = play.field->FxPool->GetBoosterBubbleParticlePool(BoosterBubbleType::Bomb);
      pool && middle) {
    if (GameObject* fx = pool->GetObject()) fx->transform().SetPosition(middle->Position());
  }
  app.RunFor(0.1);
  shot("juice-blast.png");
  app.RunFor(1.2);

  // The praise banner, as after a big match that made bubbles fall.
  play.praise->ApplyFallingEffect();
  app.RunFor(0.35);
  shot("juice-praise.png");
  Preferences::SetStore(nullptr);
  return 0;
}
