// contact_sheet: every shipped level at its start, in the real game scene, headless, tiled into
// one picture, with the HUD's layout checked on each.
//
//   contact_sheet OUTPUT.png [WIDTHxHEIGHT...]
//
// The first size (540x960 when none is given) is pictured; every size is checked. With
// CONTACT_SHEET_FRAMES=DIR in the environment each level's full-size picture is also written
// there (level-N.png). A level whose
// HUD covers what the player needs to see (the pause button over a goal, the fox over the next
// bubble, star markers on top of each other, the top row or its leaves under the top bar) is
// named with the fault and the tool ends with status 1.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "level/file_utils.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/render/raster.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "ui/bubble_cards.h"
#include "ui/game_screen.h"

namespace {

using namespace bg;

struct Size {
  int width = 540, height = 960;
};

bool ParseSize(const std::string& text, Size& out) {
  char* end = nullptr;
  errno = 0;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != 'x' || errno || w < 64 || w > 4096) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (!end || *end || end == rest || errno || h < 64 || h > 4096) return false;
  out = {static_cast<int>(w), static_cast<int>(h)};
  return true;
}

// Level n as the player first sees it: the goals popup and any introduction gone, the field
// scrolled into place. Fills `picture` when asked and returns the layout's faults.
std::vector<std::string> LevelAtStart(int level, Size size, Texture* picture) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  std::vector<std::string> faults;
  {
    Preferences::SetString(PreferenceKeys::PlayerData,
                           "{\"coin\":250,\"nextLevel\":" + std::to_string(level) + ",\"boosterList\":[3,3,3,3,3]}");
    // A player who has met every special bubble: the level as it shows after its first visit.
    MarkBubbleCardsSeen(~0);
    HeadlessApp app(1.0 / 30.0);
    World& w = app.world();
    RenderSystem& render = w.GetSubsystem<RenderSystem>();
    render.SetScreenSize(size.width, size.height);
    RegisterGameScene(w);
    SetGameSceneOpensNextLevel(true);
    GameScene scene = BuildGameSceneParts(w);
    auto settled = [&] {
      return scene.screen->CanPlayerShoot() && !scene.play.scroll->IsBusy();
    };
    app.RunFor(2.3);  // the goals popup comes and goes; an introduction opens at two seconds
    const bool playable = app.RunUntil([&] {
      if (scene.screen->popupCount() > 0) scene.screen->CloseCurrentPopup();
      return settled();
    }, 4);
    app.RunFor(0.8);  // a closed introduction finishes leaving
    if (!playable || !settled()) faults.push_back("the level did not become playable");
    if (scene.screen->PlayedLevel() != level) faults.push_back("another level was built");
    for (const std::string& f : LayoutFaults(MeasureHud(scene))) faults.push_back(f);
    if (picture) {
      render.SetDrawingEnabled(true);
      *picture = render.DrawNow();
    }
  }
  Preferences::SetStore(nullptr);
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: contact_sheet OUTPUT.png [WIDTHxHEIGHT...]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<Size> sizes;
  for (int i = 2; i < argc; ++i) {
    Size s;
    if (!ParseSize(argv[i], s)) {
      std::fprintf(stderr, "contact_sheet: \"%s\" is not a screen size such as 540x960\n", argv[i]);
      return 2;
    }
    sizes.push_back(s);
  }
  if (sizes.empty()) sizes.push_back({});
  Log::SetMinimumLevel(LogLevel::Error);

  const int levels = FileUtils::LastShippedLevel();
  if (levels < 1) {
    std::fprintf(stderr, "contact_sheet: no shipped level found\n");
    return 1;
  }
  // Thumbnails a third of the screen across, ten to a row, on a dark ground.
  const Size shown = sizes.front();
  const int columns = levels < 10 ? levels : 10;
  const int rows = (levels + columns - 1) / columns;
  const int gap = 6;
  const int tw = shown.width / 3, th = shown.height / 3;
  Texture sheet(columns * (tw + gap) + gap, rows * (th + gap) + gap, PackRgba(24, 26, 32, 255));

  int faulty = 0;
  for (size_t s = 0; s < sizes.size(); ++s) {
    for (int n = 1; n <= levels; ++n) {
      Texture frame;
      const std::vector<std::string> faults = LevelAtStart(n, sizes[s], s == 0 ? &frame : nullptr);
      for (const std::string& f : faults) {
        std::printf("level %d at %dx%d: %s\n", n, sizes[s].width, sizes[s].height, f.c_str());
      }
      if (!faults.empty()) ++faulty;
      if (s != 0 || frame.width() == 0) continue;
      if (const char* dir = std::getenv("CONTACT_SHEET_FRAMES"); dir && *dir) {
        std::filesystem::create_directories(dir);
        WritePng(frame, std::string(dir) + "/level-" + std::to_string(n) + ".png");
      }
      const int x = gap + ((n - 1) % columns) * (tw + gap), y = gap + ((n - 1) / columns) * (th + gap);
      const float k = static_cast<float>(tw) / static_cast<float>(frame.width());
      Blit(sheet, frame, frame.Bounds(), Affine2D::Translate(static_cast<float>(x), static_cast<float>(y)) * Affine2D::Scale(k, k));
      if (!faults.empty()) {  // a red frame around a level with a fault
        const Color red{0.9f, 0.1f, 0.1f, 1};
        FillRect(sheet, {x - 3, y - 3, tw + 6, 3}, red);
        FillRect(sheet, {x - 3, y + th, tw + 6, 3}, red);
        FillRect(sheet, {x - 3, y, 3, th}, red);
        FillRect(sheet, {x + tw, y, 3, th}, red);
      }
    }
  }
  if (const auto dir = std::filesystem::path(out).parent_path(); !dir.empty()) std::filesystem::create_directories(dir);
  if (!WritePng(sheet, out)) {
    std::fprintf(stderr, "contact_sheet: could not write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s: %d levels, %zu screen sizes, %d with a layout fault\n", out.c_str(), levels, sizes.size(), faulty);
  return faulty == 0 ? 0 : 1;
}
