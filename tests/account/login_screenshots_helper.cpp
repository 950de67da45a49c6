// Shows the Facebook login overlays over the real game scene, headless, against a running
// account service (BG_BACKEND_URL and BG_GRAPH_URL point at it), approving the shown code on
// its device page, and writes one PNG per step: the code with its cancel, the result, the
// data-sync choice, the failed view, and the settings popup after an upload failed.
// Usage: login_screenshots_helper OUTPUT_DIR
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "account/cloud_save.h"
#include "account/facebook_login.h"
#include "app/game_scene.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/net/http.h"
#include "platform/render/render_system.h"
#include "platform/services/online_settings.h"
#include "platform/storage/preferences.h"
#include "ui/game_screen.h"

int main(int argc, char** argv) {
  using namespace bg;
  if (argc < 2) return 2;
  std::string out = argv[1];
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
  auto run = [&](double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  auto shot = [&](const std::string& name) {
    render.DrawNow();
    render.SavePng(out + "/" + name + ".png");
    std::printf("wrote %s/%s.png\n", out.c_str(), name.c_str());
  };
  run(1.0);
  FacebookManager* fb = FacebookManager::Instance;
  if (!fb) return 1;
  fb->LoginToFb();
  run(0.5);
  shot("login_connecting");
  // The person at the device page approves the code.
  HttpRequest approve;
  approve.method = "POST";
  approve.url = OnlineSettings::Current().graphBaseUrl + "/device";
  approve.body = "user_code=" + fb->facebookUIHandler.userCode + "&name=Dana+Grove&action=approve";
  approve.Header("Content-Type", "application/x-www-form-urlencoded");
  bool approved = false;
  HttpCall call = HttpClient::Current().Send(approve, [&](const HttpResponse& r) { approved = r.status == 200; });
  run(7.0);
  std::printf("approved %d, view %d\n", approved, static_cast<int>(fb->facebookUIHandler.Shown()));
  shot("login_result");
  // Device A (level 20, 100 coins) against this device (level 3, 5,000 coins).
  fb->facebookUIHandler.syncFigures = {20, 100, 3, 5000, 20, 15, 57, 6};
  fb->facebookUIHandler.ActiveFacebookProgressPopup();
  run(0.2);
  shot("login_sync");
  fb->facebookUIHandler.ActiveConfirmation(TransmissionType::ServerToDevice);
  run(0.2);
  shot("login_sync_confirm");
  fb->facebookUIHandler.ActiveFacebookFailedPopup();
  run(0.2);
  shot("login_failed");
  fb->facebookUIHandler.DeActiveAllObject();
  // The next upload fails: the settings say so and offer a retry.
  HttpRequest fault;
  fault.method = "POST";
  fault.url = OnlineSettings::Current().backendBaseUrl + "/_test/fault?kind=error&count=5&path=/Client/";
  bool faulted = false;
  HttpCall faultCall = HttpClient::Current().Send(fault, [&](const HttpResponse& r) { faulted = r.status == 200; });
  run(0.5);
  if (PlayFabManager::Instance) PlayFabManager::Instance->SendPlayerDataIfLogin();
  run(1.5);
  std::printf("fault %d, sync status %d\n", faulted,
              PlayFabManager::Instance ? static_cast<int>(PlayFabManager::Instance->SyncStatus()) : -1);
  if (scene.screen) scene.screen->OpenPopup("Popups/SettingsPopup");
  run(1.5);
  shot("settings_not_synced");
  Preferences::SetStore(nullptr);
  return 0;
}
