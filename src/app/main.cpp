// Bubble Grove. Opens the game on its home scene in a window (desktop or browser);
// --demo opens the drawn engine demo instead, --headless runs the engine demo without a window.
//
//   bubblegrove [--headless] [--demo] [--scene home|map|game|editor] [--level CODE] [--fps] [--map-tools]
//               [--screenshot FILE [--after SECONDS]] [--automation]
//               [--quit-after SECONDS] [--size WxH] [--safe-area TOP,BOTTOM] [--no-audio]
//               [--present auto|gpu|software] [--record-test-results]
//               [test ads: --ad-fill on|off --ad-load-error --ad-load-delay S --ad-duration S --ad-early-close]
//               [test store: --store-unavailable --store-answer declined|canceled|unavailable|pending|unknown]
//               [--record-replay DIR]
//
// --level CODE opens a shared level (its share code, as in a "?level=CODE" link) in the editor.
//
// A crash writes a report into the data folder's "crash_reports" folder, uploaded at the next
// start; the hidden --crash-on-purpose crashes the game once its first scene is open, to try it.
//
// --fps shows the frame-rate counter; --map-tools the map's level-number tool (a developer's
// aid, on by itself in a debug build). --record-test-results appends a line per won level to
// "Test Result.txt" in the data folder; --record-replay writes every level attempt into DIR as a
// replay file that `bot --replay FILE` plays back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/demo_scene.h"
#include "app/engine_demo.h"
#ifdef BG_WITH_GAME
#include "services/test_result_data_manager.h"
#include "app/game_scene.h"
#include "app/map_scene.h"
#include "app/scenes.h"
#include "editor/editor_scene.h"
#include "map/scene_utilities.h"
#include "play/replay_recorder.h"
#endif
#include "platform/backend/headless/headless_app.h"
#include "platform/core/app_services.h"
#include "platform/core/crash_handler.h"
#include "platform/core/log.h"
#include "platform/services/test_ads.h"
#include "platform/services/test_store.h"
#include "platform/storage/credentials.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/preferences.h"

#ifdef BG_HAVE_SDL
#include "platform/backend/sdl/sdl_app.h"
#ifdef __EMSCRIPTEN__
#include "platform/backend/sdl/web_preferences.h"
#endif
#endif

namespace {

// Headless: the engine demo runs four seconds of virtual time and prints what happens.
int RunHeadless() {
#ifdef __EMSCRIPTEN__
  bg::MemoryPreferences store;  // the web build carries no SQLite
#else
  bg::SqlitePreferences store(bg::SqlitePreferences::DefaultPath());
#endif
  bg::Preferences::SetStore(&store);
  {
    bg::HeadlessApp app;
    bg::RegisterEngineDemo(app.world(), [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    });
    app.world().LoadSceneImmediate("Demo");
    app.RunFor(4.0);
  }
  bg::Preferences::SetStore(nullptr);
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: bubblegrove [--headless] [--demo] [--scene home|map|game|editor] [--level CODE] [--fps] [--map-tools]\n"
               "                   [--screenshot FILE [--after SECONDS]] [--automation]\n"
               "                   [--quit-after SECONDS] [--size WxH] [--safe-area TOP,BOTTOM] [--no-audio]\n"
               "                   [--present auto|gpu|software] [--record-test-results]\n"
               "                   [--ad-fill on|off] [--ad-load-error] [--ad-load-delay S] [--ad-duration S] [--ad-early-close]\n"
               "                   [--store-unavailable] [--store-answer declined|canceled|unavailable|pending|unknown]\n"
               "                   [--record-replay DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
  auto started = std::chrono::steady_clock::now();
  bool headless = false;
  bool demo = false;
  bool crashOnPurpose = false;
  std::string scene;  // the scene to open instead of the first one (checks, debugging)
  std::string levelCode;  // a shared level to open in the editor
#ifdef BG_HAVE_SDL
  bg::SdlOptions options;
  options.started = started;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    {
      // The test advertisement network's and the test store's settings.
      int used = 0;
      std::string error;
      const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (!bg::TestAdSettings::ForThisRun().ReadFlag(a, value, used, error) ||
          (used == 0 && !bg::TestStoreSettings::ForThisRun().ReadFlag(a, value, used, error))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
      }
      if (used > 0) {
        i += used - 1;
        continue;
      }
    }
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") {
      headless = true;
    } else if (a == "--demo") {
      demo = true;
    } else if (a == "--crash-on-purpose") {
      crashOnPurpose = true;
    } else if (a == "--scene") {
      scene = next();
#ifdef BG_WITH_GAME
    } else if (a == "--level") {
      levelCode = next();
    } else if (a == "--fps") {
      bg::SetFps::ShowCounter(true);
    } else if (a == "--map-tools") {
      bg::SetMapTestToolEnabled(true);
    } else if (a == "--record-test-results") {
      bg::TestResultDataManager::SwitchOnForThisRun(true);
    } else if (a == "--record-replay") {
      bg::ReplayRecorder::SetDirectory(next());
#endif
#ifdef BG_HAVE_SDL
    } else if (a == "--screenshot") {
      options.screenshotFile = next();
    } else if (a == "--after") {
      options.screenshotAfter = std::atof(next());
    } else if (a == "--quit-after") {
      options.quitAfter = std::atof(next());
    } else if (a == "--automation") {
      options.automation = true;
    } else if (a == "--no-audio") {
      options.audio = false;
    } else if (a == "--present") {
      std::string v = next();
      if (v == "gpu") options.present = bg::SdlOptions::Present::Gpu;
      else if (v == "software") options.present = bg::SdlOptions::Present::Software;
      else if (v == "auto") options.present = bg::SdlOptions::Present::Auto;
      else {
        std::fprintf(stderr, "--present wants auto, gpu or software\n");
        return 2;
      }
    } else if (a == "--size") {
      int w = 0, h = 0;
      if (std::sscanf(next(), "%dx%d", &w, &h) != 2 || w < 90 || h < 160) {
        std::fprintf(stderr, "--size wants WIDTHxHEIGHT, for example 540x960\n");
        return 2;
      }
      options.width = w;
      options.height = h;
    } else if (a == "--safe-area") {
      // A phone's notch and home bar on the desktop: the points they take at the top and bottom.
      if (!bg::ParseSafeInsets(next(), options.safeArea)) {
        std::fprintf(stderr, "--safe-area wants TOP,BOTTOM in points, for example 47,34\n");
        return 2;
      }
#endif
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
#ifndef BG_HAVE_SDL
  headless = true;
  (void)crashOnPurpose;
#endif
  if (headless) return RunHeadless();

#ifdef BG_HAVE_SDL
#ifdef __EMSCRIPTEN__
  bg::CrashHandler::Install(bg::PersistentDataPath() / std::string(bg::CrashHandler::kFolderName),
                            bg::AppServices::Version(), "web");
#else
  bg::CrashHandler::Install(bg::PersistentDataPath() / std::string(bg::CrashHandler::kFolderName),
                            bg::AppServices::Version(), "linux");
#endif
#ifdef __EMSCRIPTEN__
  static bg::WebPreferences store;
#else
  static bg::SqlitePreferences store(bg::SqlitePreferences::DefaultPath());
#endif
  bg::Preferences::SetStore(&store);
  static bg::PlatformCredentialStore credentials;
  static std::unique_ptr<bg::SdlApp> app;  // outlives main on the web, where the browser runs the loop
  app = std::make_unique<bg::SdlApp>(options);
  if (!app->Init()) return 1;
#ifdef BG_WITH_GAME
  if (!demo) {
    bg::RegisterGameScenes(app->world());
    if (!levelCode.empty()) {
      bg::OpenShareCodeInEditor(levelCode);
      if (scene.empty()) scene = bg::kEditorSceneName;
    }
    if (scene.empty()) scene = bg::FirstSceneName();
    if (!app->world().HasScene(scene)) {
      std::fprintf(stderr, "there is no scene \"%s\"\n", scene.c_str());
      return 2;
    }
    // Opened by name (the checks do), the game scene plays the player's next level.
    if (scene == bg::kGameSceneName) bg::SetGameSceneOpensNextLevel(true);
    app->world().LoadSceneImmediate(scene);
  }
#else
  demo = true;  // a build without the game's subsystems (the engine demo's web bundle)
#endif
  if (demo) {
    bg::RegisterDemoScene(app->world());
    app->world().LoadSceneImmediate("demo");
  }
  // Once the first scene is open, so that the report has something in its log.
  if (crashOnPurpose) bg::CrashHandler::CrashOnPurpose();
  int code = app->Run();
  // Close the window and free the world while everything it uses still exists.
  app.reset();
  bg::Preferences::SetStore(nullptr);
  return code;
#endif
}
