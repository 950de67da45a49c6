// contact_sheet: every shipped level at its start, in the real game scene, headless, tiled into
// one picture, with the HUD's layout checked on each; and every popup checked inside the safe
// area at each screen shape, pictured on a second sheet.
//
//   contact_sheet OUTPUT.png [WIDTHxHEIGHT[@TOP,BOTTOM]...]
//
// The first size (540x960 when none is given) is pictured; every size is checked. @TOP,BOTTOM
// gives the safe-area insets in pixels (a notch, a home bar). With CONTACT_SHEET_FRAMES=DIR in
// the environment each level's full-size picture is also written there (level-N.png). A level
// whose HUD covers what the player needs to see (the pause button over a goal, the fox over the
// next bubble, star markers on top of each other or off their bar, the top row or its leaves
// under the top bar), or a control of the screen or of a popup outside the safe area, is named
// with the fault and the tool ends with status 1. The popups of the first size are pictured in
// OUTPUT-popups.png.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_scene.h"
#include "app/scenes.h"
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
  float top = 0, bottom = 0;  // safe-area insets, pixels
};

std::string Describe(const Size& s) {
  std::string text = std::to_string(s.width) + "x" + std::to_string(s.height);
  if (s.top > 0 || s.bottom > 0) {
    text += "@" + std::to_string(static_cast<int>(s.top)) + "," + std::to_string(static_cast<int>(s.bottom));
  }
  return text;
}

bool ParseSize(const std::string& text, Size& out) {
  char* end = nullptr;
  errno = 0;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != 'x' || errno || w < 64 || w > 4096) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (!end || end == rest || errno || h < 64 || h > 4096) return false;
  out = {static_cast<int>(w), static_cast<int>(h)};
  if (*end == 0) return true;
  if (*end != '@') return false;
  const char* insets = end + 1;
  const long top = std::strtol(insets, &end, 10);
  if (!end || end == insets || *end != ',' || errno || top < 0 || top > h / 3) return false;
  const char* next = end + 1;
  const long bottom = std::strtol(next, &end, 10);
  if (!end || end == next || *end || errno || bottom < 0 || bottom > h / 3) return false;
  out.top = static_cast<float>(top);
  out.bottom = static_cast<float>(bottom);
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
    render.SetSafeInsets(size.top, size.bottom);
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

// Every popup, opened over level 1 at this size: the controls outside the safe area. Fills
// `sheet` with a picture of each (a third of the screen across) when asked.
std::vector<std::string> PopupsAtSize(Size size, Texture* sheet) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  std::vector<std::string> faults;
  {
    Preferences::SetString(PreferenceKeys::PlayerData, "{\"coin\":250,\"nextLevel\":12,\"boosterList\":[3,3,3,3,3]}");
    MarkBubbleCardsSeen(~0);
    Preferences::SetInt(PreferenceKeys::HelpSeen, 0x7fffffff);
    HeadlessApp app(1.0 / 30.0);
    World& w = app.world();
    RenderSystem& render = w.GetSubsystem<RenderSystem>();
    render.SetScreenSize(size.width, size.height);
    render.SetSafeInsets(size.top, size.bottom);
    RegisterGameScenes(w);
    SetGameSceneOpensNextLevel(true);
    GameScene scene = BuildGameSceneParts(w);
    app.RunUntil([&] { return scene.screen->CanPlayerShoot(); }, 4);
    std::vector<Texture> pictures;
    faults = SafeAreaFaults(*scene.screen, [&](double seconds) {
      app.RunFor(seconds);
      // A picture of each popup once it has opened (the run after its opening is 0.6 s).
      if (sheet && seconds > 0.5 && scene.screen->popupCount() > 0) {
        render.SetDrawingEnabled(true);
        pictures.push_back(render.DrawNow());
        render.SetDrawingEnabled(false);
      }
    });
    if (sheet && !pictures.empty()) {
      const int columns = 6, gap = 6;
      const int tw = size.width / 3, th = size.height / 3;
      const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
      *sheet = Texture(columns * (tw + gap) + gap, rows * (th + gap) + gap, PackRgba(24, 26, 32, 255));
      for (size_t i = 0; i < pictures.size(); ++i) {
        const int x = gap + static_cast<int>(i % columns) * (tw + gap), y = gap + static_cast<int>(i / columns) * (th + gap);
        const float k = static_cast<float>(tw) / static_cast<float>(pictures[i].width());
        Blit(*sheet, pictures[i], pictures[i].Bounds(),
             Affine2D::Translate(static_cast<float>(x), static_cast<float>(y)) * Affine2D::Scale(k, k));
      }
    }
  }
  Preferences::SetStore(nullptr);
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: contact_sheet OUTPUT.png [WIDTHxHEIGHT[@TOP,BOTTOM]...]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<Size> sizes;
  for (int i = 2; i < argc; ++i) {
    Size s;
    if (!ParseSize(argv[i], s)) {
      std::fprintf(stderr, "contact_sheet: \"%s\" is not a screen size such as 540x960 or 540x1170@47,34\n", argv[i]);
      return 2;
    }
    sizes.push_back(s);
  }
  if (sizes.empty()) sizes.push_back({});
  // The same complaint from each of a hundred level starts is told once, with its count.
  Log::SetMinimumLevel(LogLevel::Error);
  std::map<std::string, int> complaints;
  Log::SetSink([&complaints](LogLevel, std::string_view line) { ++complaints[std::string(line)]; });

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
        std::printf("level %d at %s: %s\n", n, Describe(sizes[s]).c_str(), f.c_str());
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
  // The popups, over a level, at every size.
  Texture popupSheet;
  int popupFaults = 0;
  for (size_t s = 0; s < sizes.size(); ++s) {
    for (const std::string& f : PopupsAtSize(sizes[s], s == 0 ? &popupSheet : nullptr)) {
      std::printf("at %s: %s\n", Describe(sizes[s]).c_str(), f.c_str());
      ++popupFaults;
    }
  }
  Log::SetSink(nullptr);
  for (const auto& [line, count] : complaints) std::fprintf(stderr, "[error] %s (%d times)\n", line.c_str(), count);
  if (const auto dir = std::filesystem::path(out).parent_path(); !dir.empty()) std::filesystem::create_directories(dir);
  if (!WritePng(sheet, out)) {
    std::fprintf(stderr, "contact_sheet: could not write %s\n", out.c_str());
    return 1;
  }
  std::string popupsOut = out;
  if (popupsOut.size() > 4 && popupsOut.substr(popupsOut.size() - 4) == ".png") popupsOut.resize(popupsOut.size() - 4);
  popupsOut += "-popups.png";
  if (popupSheet.width() > 0 && !WritePng(popupSheet, popupsOut)) {
    std::fprintf(stderr, "contact_sheet: could not write %s\n", popupsOut.c_str());
    return 1;
  }
  std::printf("wrote %s: %d levels, %zu screen sizes, %d with a layout fault; %d popup controls outside the safe area\n",
              out.c_str(), levels, sizes.size(), faulty, popupFaults);
  return faulty == 0 && popupFaults == 0 ? 0 : 1;
}
