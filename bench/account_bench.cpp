// The longest frame while the player links a Facebook account and while a record is uploaded,
// against a local account service that takes a second over every backend request: no network
// call may hold up a frame. Target: the longest frame under 16 ms (counter longest_frame_ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "account/cloud_save.h"
#include "account/data_manager.h"
#include "account/facebook_login.h"
#include "level/game_configuration.h"
#include "local_service.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/storage/credentials.h"
#include "platform/storage/preferences.h"

namespace {

using namespace bg;

// Plays a whole login and upload against the local service and keeps the longest single App step
// seen. The stores, service and settings live outside the loop and are shared by its iterations,
// while each iteration builds its own app and components. Control alternates between an action
// (log in, answer the code, win a level) and stepping frames until its result shows.
void BM_LongestFrameDuringLoginAndUpload(benchmark::State& state) {
  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  Preferences::SetStore(&prefs);
  CredentialStore::SetCurrent(&credentials);
  Log::SetMinimumLevel(LogLevel::Error);
  local_service::Service service{{":memory:", 0, "T1", "app", "client", 1, 420, {}}};
  if (!service.Start()) {
    state.SkipWithError("the local account service did not start");
    return;
  }
  OnlineSettings settings;
  settings.backendTitleId = "T1";
  settings.backendBaseUrl = settings.graphBaseUrl = service.BaseUrl();
  settings.facebookAppId = "app";
  settings.facebookClientToken = "client";
  OnlineSettings::SetCurrent(&settings);
  GameConfiguration config;
  config.SyncDataLevelGap = 1;
  double longest = 0;
  int player = 0;
  for (auto _ : state) {
    // Both stores outlive the app, so they are cleared for each login to start without the last
    // one's data or token.
    prefs.DeleteAll();
    credentials.Delete("FB_ACCCESSTOKEN");
    HeadlessApp app;
    GameObject& services = app.world().CreateObject("AppServices");
    services.AddComponent<DataManager>(config);
    auto& playFab = services.AddComponent<PlayFabManager>();
    auto& facebook = services.AddComponent<FacebookManager>();
    // Only the step is timed; the 1 ms sleep falls after the clock is read.
    auto frame = [&] {
      auto t0 = std::chrono::steady_clock::now();
      app.Step();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto runUntil = [&](auto done) {
      // Real time bounds the wait: after 20 s the frames stop even if the condition never held.
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!done() && std::chrono::steady_clock::now() < until) frame();
    };
    frame();
    service.InjectFault(local_service::Fault::Slow, 3, 1.0, "/Client/");
    facebook.LoginToFb();
    runUntil([&] { return !facebook.facebookUIHandler.userCode.empty(); });
    // The answer needs the code on show, hence the wait before it. Names run "Bench 0", then
    // "Bench 1".
    service.AnswerDeviceCode(facebook.facebookUIHandler.userCode, "Bench " + std::to_string(player++), true);
    // Waiting out the login's own upload too keeps it apart from the one the win starts.
    runUntil([&] { return facebook.facebookUIHandler.Shown() == FacebookView::Success && !playFab.UploadInFlight(); });
    DataManager::Instance->RecordLevelWon(1, 100, 3);
    playFab.OnLevelWon();
    runUntil([&] { return !playFab.UploadInFlight(); });
  }
  state.counters["longest_frame_ms"] = longest;
  // The globals point at locals of this function, so they are detached before those go.
  OnlineSettings::SetCurrent(nullptr);
  Log::SetMinimumLevel(LogLevel::Info);
  CredentialStore::SetCurrent(nullptr);
  Preferences::SetStore(nullptr);
}
BENCHMARK(BM_LongestFrameDuringLoginAndUpload)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
