// level_look: pictures of one level at its start, headless, for checking how it reads.
//
//   level_look LEVEL OUTPUT_DIR
//
// Writes, for the level's first aim with the guide shown: LEVEL-normal.png, LEVEL-colour-blind.png
// (the colour-blind setting on) and LEVEL-colour-blind-grey.png (the same in greyscale), and
// colour-marks.png: the ten colours as plain bubbles, with their symbols, and in greyscale.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_scene.h"
#include "level/bubble_templates.h"
#include "level/file_utils.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/render/raster.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "bot/level_bot.h"
#include "play/play_scene.h"
#include "play/shooter.h"
#include "ui/animated_button.h"
#include "ui/game_screen.h"
#include "ui/ui_art.h"

namespace {

using namespace bg;

// Luma of every pixel, as a greyscale print or a screen without colour would show it.
Texture Greyscale(const Texture& in) {
  Texture out = in;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const uint32_t p = out.At(x, y);
      const uint32_t r = p & 0xff, g = (p >> 8) & 0xff, b = (p >> 16) & 0xff, a = p >> 24;
      const uint32_t l = (r * 299 + g * 587 + b * 114) / 1000;
      out.Set(x, y, PackRgba(l, l, l, a));
    }
  }
  return out;
}

GameObject* FindActive(GameObject& o, const std::string& name) {
  if (o.name() == name && o.activeInHierarchy()) return &o;
  for (GameObject* c : o.children()) {
    if (GameObject* f = FindActive(*c, name)) return f;
  }
  return nullptr;
}

void ClickAll(World& w, const std::string& name) {
  for (GameObject* root : w.roots()) {
    if (GameObject* o = FindActive(*root, name)) {
      if (auto* b = o->GetComponent<AnimatedButton>()) b->OnPointerClick(0);
    }
  }
}

// The level at its first aim, the guide held at a slant.
bool Picture(int level, bool marks, const std::string& path, const std::string& greyPath) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  bool ok = false;
  {
    Preferences::SetString(PreferenceKeys::PlayerData,
                           "{\"coin\":250,\"nextLevel\":" + std::to_string(level) + ",\"boosterList\":[3,3,3,3,3]}");
    Preferences::SetInt(PreferenceKeys::ColorBlindEnabled, marks ? 1 : 0);
    HeadlessApp app(1.0 / 60.0);
    World& w = app.world();
    RenderSystem& render = w.GetSubsystem<RenderSystem>();
    render.SetScreenSize(540, 960);
    render.SetDrawingEnabled(true);
    RegisterGameScene(w);
    SetGameSceneOpensNextLevel(true);
    GameScene scene = BuildGameSceneParts(w);
    app.RunFor(2.5);  // the goals popup comes and goes
    for (const char* button : {"OkButton", "CloseButton"}) ClickAll(w, button);
    app.RunFor(0.8);
    if (scene.screen->CanPlayerShoot()) {
      const Vec2 point = LevelBot::AimPoint(scene.play, 70.f);
      app.Press(point);
      app.Step();
      app.Move(point);
      app.RunFor(0.3);
    }
    const Texture& frame = render.DrawNow();
    ok = WritePng(frame, path);
    if (!greyPath.empty()) ok = WritePng(Greyscale(frame), greyPath) && ok;
  }
  Preferences::SetStore(nullptr);
  return ok;
}

// Three rows of the ten colours: plain, marked, marked in greyscale.
bool MarksSheet(const std::string& path) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  const int cell = 60;
  Texture sheet(cell * kNumColorBubbleTypes, cell * 3, PackRgba(200, 205, 214, 255));
  for (int row = 0; row < 2; ++row) {
    Preferences::SetInt(PreferenceKeys::ColorBlindEnabled, row);
    for (int i = 0; i < kNumColorBubbleTypes; ++i) {
      const Sprite& s = UiArt::Bubble(static_cast<ColorBubbleType>(i));
      const float k = static_cast<float>(cell - 4) / static_cast<float>(s.rect.width);
      Blit(sheet, *s.texture, s.rect, Affine2D::Translate(static_cast<float>(i * cell + 2), static_cast<float>(row * cell + 2)) * Affine2D::Scale(k, k));
    }
  }
  Texture grey = Greyscale(sheet);
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < sheet.width(); ++x) sheet.Set(x, 2 * cell + y, grey.At(x, cell + y));
  }
  Preferences::SetStore(nullptr);
  return WritePng(sheet, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: level_look LEVEL OUTPUT_DIR\n");
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  const long level = std::strtol(argv[1], &end, 10);
  if (!end || *end || errno || level < 1 || level > 100000 || !FileUtils::FileExists(FileUtils::LevelPath(static_cast<int>(level)))) {
    std::fprintf(stderr, "level_look: no level %s\n", argv[1]);
    return 2;
  }
  const std::string out = argv[2];
  std::filesystem::create_directories(out);
  Log::SetMinimumLevel(LogLevel::Error);
  const std::string base = out + "/level-" + std::to_string(level);
  bool ok = Picture(static_cast<int>(level), false, base + "-normal.png", "");
  ok = Picture(static_cast<int>(level), true, base + "-colour-blind.png", base + "-colour-blind-grey.png") && ok;
  ok = MarksSheet(out + "/colour-marks.png") && ok;
  std::printf("%s %s-*.png and %s/colour-marks.png\n", ok ? "wrote" : "could not write all of", base.c_str(), out.c_str());
  return ok ? 0 : 1;
}
