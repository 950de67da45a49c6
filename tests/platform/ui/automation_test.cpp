/*
 * Drives the automation command interface against a small UI scene and checks the JSON replies and
 * the effect on the scene. Each test builds a fixture world, wraps it in an Automation, and sends
 * text commands either through Execute, which answers at once, or through Submit and Poll, which
 * run a queue. Command coordinates count down from the top of the 540 x 960 screen, while boxes
 * are placed in units that count up from the bottom.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/automation/automation.h"
#include "platform/ui/button.h"
#include "ui_test_support.h"

namespace bg {
namespace {

nlohmann::json Send(Automation& a, const std::string& cmd) { return nlohmann::json::parse(a.Execute(cmd)); }

TEST(AutomationTest, ReportsSceneObjectsAndTheirRectanglesFromTheTopLeft) {
  testing::UiFixture ui;
  GameObject& b = ui.Box("PlayButton", nullptr, {0.5f, 0}, {200, 80}, {0, 100});
  b.AddComponent<Image>();
  b.AddComponent<Button>().interactable = false;
  ui.Box("Label", nullptr, {0, 1}, {100, 40}, {50, -20}).AddComponent<Text>("Level 7");
  // Providers are registered on the class, not on one Automation, so this one must be removed
  // below or it would stay for later tests.
  Automation::AddProvider("score", [](World&, nlohmann::json& s) { s["score"] = 1234; });
  Automation a(ui.world);
  nlohmann::json s = Send(a, "state")["state"];
  EXPECT_EQ(s["screen"]["width"], 540);
  EXPECT_TRUE(s["popups"].is_array());
  EXPECT_EQ(s["score"], 1234);
  Automation::RemoveProvider("score");
  nlohmann::json button, label;
  for (auto& o : s["objects"]) {
    if (o["name"] == "PlayButton") button = o;
    if (o["name"] == "Label") label = o;
  }
  // 200 x 80 centred 100 above the bottom: from the top, y = 960 - 140.
  EXPECT_EQ(button["rect"], nlohmann::json({170, 820, 200, 80}));
  EXPECT_EQ(button["path"], "Canvas/PlayButton");
  EXPECT_EQ(button["interactable"], false);
  EXPECT_EQ(label["text"], "Level 7");
  EXPECT_EQ(Send(a, "find Label")["objects"].size(), 1u);
}

TEST(AutomationTest, TapsLandOnTheReportedRectangles) {
  testing::UiFixture ui;
  GameObject& b = ui.Box("PlayButton", nullptr, {0.5f, 0}, {200, 80}, {0, 100});
  b.AddComponent<Image>();
  int clicks = 0;
  b.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
  Automation a(ui.world);
  // 860 from the top is 100 from the bottom, the button's centre. Input takes effect as the world
  // runs, so frames must pass before clicks are counted.
  EXPECT_TRUE(Send(a, "tap 270 860")["ok"]);
  ui.world.Frame(1 / 60.0);
  ui.world.Frame(1 / 60.0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Send(a, "tapobj PlayButton")["at"], nlohmann::json({270, 860}));
  ui.world.Frame(1 / 60.0);
  ui.world.Frame(1 / 60.0);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(Send(a, "drag 0 0 270 860 4")["ok"]);
  for (int i = 0; i < 8; ++i) ui.world.Frame(1 / 60.0);
  EXPECT_EQ(clicks, 2) << "a drag onto the button is not a click";
}

TEST(AutomationTest, BadCommandsAreRefusedAndWaitsHoldTheQueue) {
  testing::UiFixture ui;
  Automation a(ui.world);
  for (const char* bad : {"", "jump", "tap 1", "tapobj Nothing", "drag 1 2 3", "wait x", "screenshot"}) {
    nlohmann::json r = Send(a, bad);
    EXPECT_FALSE(r["ok"]) << bad;
    EXPECT_TRUE(r["error"].is_string()) << bad;
  }
  a.Submit("state");
  a.Submit("wait 3");
  a.Submit("quit");
  EXPECT_EQ(a.Poll().size(), 1u);  // state; the wait holds quit back
  EXPECT_TRUE(a.busy());
  EXPECT_TRUE(a.Poll().empty());
  EXPECT_TRUE(a.Poll().empty());
  // The first Poll starts the wait, the next two return nothing, and the fourth ends it.
  auto last = a.Poll();  // the wait's own reply, then quit
  ASSERT_EQ(last.size(), 2u);
  EXPECT_TRUE(a.quitRequested());
  EXPECT_FALSE(a.busy());
}

}  // namespace
}  // namespace bg
