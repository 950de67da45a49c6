#pragma once
// The real home scene on the headless backend: an empty preferences store that remembers which
// keys each write carried, the popups of the game and of the home scene, the reward system, a
// recorder in place of the platform's URL opener and the log lines of the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/data_manager.h"
#include "app/game_services.h"
#include "app/home_scene.h"
#include "economy/economy_fixture.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "map/home_screen.h"
#include "map/home_templates.h"
#include "map/links.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/app_services.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "ui/animated_button.h"
#include "ui/popup_templates.h"

namespace bg::test {

namespace PK = PreferenceKeys;

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    oldSink_ = Log::SetSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
    oldOpener_ = AppServices::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    RegisterPopupTemplates();
    RegisterHomePopupTemplates();
    RegisterHomeScene(app.world());
  }
  void TearDown() override {
    Resources::ClearTemplates();
    AppServices::SetUrlOpener(std::move(oldOpener_));
    Log::SetSink(oldSink_);
    Preferences::SetStore(nullptr);
  }

  // Opens the home scene, as the game does at start-up or on coming back, and lets it start.
  HomeScreen& OpenHome() {
    World& w = app.world();
    EnsureGameServices(w);
    if (!RewardSystem::Instance) {
      GameObject& rewards = w.CreateObject("TestRewards");
      w.KeepAcrossLoads(rewards);
      rewards.AddComponent<RewardSystem>();
    }
    w.LoadSceneImmediate(kHomeSceneName);
    app.Step(3);
    return *w.FindComponent<HomeScreen>();
  }

  // The active button of that name, pressed as a tap would (the click lands 0.1 s later).
  bool Tap(const std::string& name) {
    for (GameObject* root : app.world().roots()) {
      if (AnimatedButton* b = FindButton(*root, name)) {
        b->OnPointerClick(0);
        return true;
      }
    }
    return false;
  }

  // How many writes carried this key.
  int WritesOf(const std::string& key) const {
    int n = 0;
    for (const auto& keys : prefs.writes) n += keys.count(key) ? 1 : 0;
    return n;
  }

  RecordingPreferences prefs;
  HeadlessApp app;
  std::vector<std::string> log;
  std::vector<std::string> opened;

 private:
  static AnimatedButton* FindButton(GameObject& o, const std::string& name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) {
      if (auto* b = o.GetComponent<AnimatedButton>()) return b;
    }
    for (GameObject* c : o.children()) {
      if (AnimatedButton* b = FindButton(*c, name)) return b;
    }
    return nullptr;
  }
  Log::Sink oldSink_;
  AppServices::UrlOpener oldOpener_;
};

}  // namespace bg::test
