#pragma once
// The real game scene on the headless backend, with small levels of the test's own: shots
// fired through the real shooter, buttons pressed through their click handlers, the virtual
// clock and an empty preferences store.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account/data_manager.h"
#include "app/game_scene.h"
#include "economy/ad_manager.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/clock.h"
#include "platform/core/resources.h"
#include "platform/services/test_ads.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "play/game_logic.h"
#include "bot/level_bot.h"
#include "play/player_bubbles.h"
#include "support/content_fixture.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/game_screen.h"
#include "ui/popup_templates.h"

namespace bg::test {

namespace PK = PreferenceKeys;

class GameFlowTest : public ContentFixture {
 protected:
  GameFlowTest() : ContentFixture("bg_flow_") {}

  // A level of one full row of red bubbles: one shot straight up pops all ten and the shot.
  void WriteLevel(int number, int shots, int goalAmount, const std::string& stars = "[50, 100, 150]",
                  const std::string& boosters = "[]") {
    std::ofstream(dir / "levels" / (std::to_string(number) + ".json"))
        << "{\"number\": " << number << ", \"columns\": 10, \"shots\": " << shots << ", \"stars\": " << stars
        << ", \"background\": \"pond\", \"colors\": [\"Red\"], \"boosters\": " << boosters << ", \"goals\": [\""
        << goalAmount << " Red\"], \"rows\": [\"R R R R R R R R R R\", \" . . . . . . . . .\"]}";
  }

  // The scene opens on the player's next level; runs until the goals popup has gone and the
  // first shot is allowed, or until first-time help opens after the goals.
  void Open(int nextLevel) {
    Build(nextLevel);
    ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot() || HelpOpen(); }, 3.0))
        << "the level starts, or its first-time help opens";
  }
  // The scene, built and not run yet.
  void Build(int nextLevel) {
    Preferences::SetString(PK::PlayerData, "{\"coin\":250,\"nextLevel\":" + std::to_string(nextLevel) +
                                               ",\"boosterList\":[3,3,3,3,3]}");
    // The player record's owner lives across scene loads: it reads the record again.
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    SetGameSceneOpensNextLevel(true);
    scene = BuildGameSceneParts(app.world());
  }
  // A popup of the level's first-time help is on top.
  bool HelpOpen() {
    auto p = Popups();
    return !p.empty() && (p.back() == "Popups/TutorialPopup" || p.back() == "Popups/NewBubbleIntroPopup" ||
                          p.back() == "Popups/BubbleCardPopup");
  }

  GameScreen& screen() { return *scene.screen; }
  PlayField& field() { return *scene.play.field; }
  GameLogic& logic() { return *scene.play.logic; }
  PlayerBubbles& bubbles() { return *scene.play.bubbles; }
  int LevelNumber() { return screen().levelInfo() ? screen().levelInfo()->Number : 0; }
  std::vector<std::string> Popups() {
    std::vector<std::string> paths;
    for (const ObjRef& r : screen().CurrentPopups) {
      if (r) paths.push_back(r->GetComponent<Popup>()->resourcePath);
    }
    return paths;
  }
  bool WaitForPopup(const std::string& path, double seconds = 6) {
    return app.RunUntil([&] { auto p = Popups(); return !p.empty() && p.back() == path; }, seconds);
  }

  // Fires (by default nearly straight up: straight up passes between two bubbles of the row)
  // through the real shooter, with a scripted finger.
  void ShootUp(float angleDegrees = 85) {
    Vec2 point = LevelBot::AimPoint(scene.play, angleDegrees);
    app.Press(point);
    app.Step();
    app.Move(point);
    app.Step();
    app.Release(point);
    app.Step();
  }

  // Clicks the named button of the top popup (or of the screen when no popup is open), as a
  // tap does, and lets the click's 0.1 s pass.
  // A click on a button of the top popup (or the screen's canvas) with no time passing after it.
  void Click(const std::string& name) {
    GameObject* root = screen().CurrentPopups.empty() ? screen().Canvas.get() : screen().CurrentPopups.back().get();
    ASSERT_TRUE(root);
    GameObject* found = Find(*root, name);
    ASSERT_TRUE(found) << "no button " << name;
    auto* button = found->GetComponent<AnimatedButton>();
    ASSERT_TRUE(button) << name << " is not a button";
    button->OnPointerClick(0);
  }
  // A click, then the button's delay.
  void Press(const std::string& name) {
    Click(name);
    app.RunFor(0.15);
  }
  static GameObject* Find(GameObject& o, const std::string& name) {
    if (o.name() == name && o.activeInHierarchy()) return &o;
    for (GameObject* c : o.children()) {
      if (GameObject* f = Find(*c, name)) return f;
    }
    return nullptr;
  }

  // The test advertisement network the game's services made.
  TestAdProvider& Ads() { return dynamic_cast<TestAdProvider&>(*AdManager::Instance()->Provider); }
  // Lets the requested advertisements answer (their load delay is wall-clock time).
  void LetAdsLoad() {
    clock.AdvanceSeconds(Ads().settings.loadDelaySeconds + 0.01);
    app.Step();
  }
  // Runs a shown advertisement to the end of its countdown (or half-way with an early close).
  void WatchAdToTheEnd() {
    clock.AdvanceSeconds(Ads().settings.durationSeconds + 0.01);
    app.Step();
  }

  HeadlessApp app{0.01};
  GameScene scene;
};

}  // namespace bg::test
