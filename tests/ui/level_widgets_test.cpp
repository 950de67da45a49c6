/*
 * Checks the score bar and the goal counter on a headless world, with widgets wired by hand under
 * one canvas. The fixture listens to the sound system and keeps the names played in order, so a
 * test can compare both what a widget shows and what it let the player hear. Widgets are driven
 * through direct calls or raised events, and a frame is stepped only where a widget has to be
 * running first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/event_manager.h"
#include "level/events.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/level_widgets.h"
#include "ui/sound_player.h"
#include "ui/ui_kit.h"

namespace bg::test {
namespace {

class LevelWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs);
    World& w = app.world();
    w.RegisterScene("none", [](World&) {});  // TearDown clears the objects with it
    GameObject& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    RectTransform::Of(canvas);
    root = &canvas.transform();
    auto& sound = w.CreateObject("Sound").AddComponent<SoundSystem>();
    // The name arrives as a view, so it is copied into a string that can be read after the call
    // has ended.
    soundConnection = sound.Played.Connect([this](std::string_view n) { sounds.emplace_back(n); });
    SoundPlayer::Initialize(w);
  }
  void TearDown() override {
    app.world().LoadSceneImmediate("none");
    // The Sound object went with the scene, so the player is set up again on the world as it now
    // stands.
    SoundPlayer::Initialize(app.world());
    Preferences::SetStore(nullptr);
  }

  // The stars are children of the 330-unit fill image and anchored at its centre, so their x runs
  // from -165 to 165.
  ScoreWidget& MakeScoreBar() {
    World& w = app.world();
    GameObject& o = ui::Node(w, "Score", root, {0.5f, 0.5f}, {330, 60}, {});
    auto& score = o.AddComponent<ScoreWidget>();
    GameObject& bar = ui::Node(w, "Fill", &o.transform(), {0.5f, 0.5f}, {330, 16}, {});
    auto& image = bar.AddComponent<Image>();
    image.type = ImageType::Filled;
    score.progressBarImage = Ref<Image>(image);
    Ref<ScoreStarWidget>* stars[] = {&score.star1Image, &score.star2Image, &score.star3Image};
    for (auto* s : stars) {
      GameObject& so = ui::Node(w, "Star", &bar.transform(), {0.5f, 0.5f}, {40, 40}, {});
      auto& widget = so.AddComponent<ScoreStarWidget>();
      widget.Image = Ref<Image>(so.AddComponent<Image>());
      *s = Ref<ScoreStarWidget>(widget);
    }
    return score;
  }

  // Declared before app and so destroyed after it.
  MemoryPreferences prefs;
  HeadlessApp app;
  Transform* root = nullptr;
  std::vector<std::string> sounds;
  Connection soundConnection;
};

TEST_F(LevelWidgetsTest, ScoreBarLightsStarsAtTheirThresholdsAndPlacesThemAlongTheBar) {
  ScoreWidget& score = MakeScoreBar();
  score.Fill(100, 200, 300);
  // 150 of the top threshold 300 gives a fill of 0.5; it has passed 100 but not 200, so one star
  // lights and one sound plays.
  score.UpdateProgressBar(150);
  EXPECT_FLOAT_EQ(score.progressBarImage->fillAmount, 0.5f);
  EXPECT_TRUE(score.star1Image->isOn());
  EXPECT_FALSE(score.star2Image->isOn());
  // Star 1 at 33 % (integer percent) of the 330-unit bar, less the bar's half.
  EXPECT_FLOAT_EQ(RectTransform::Of(score.star1Image->gameObject()).anchoredPosition.x, 330 * 0.33f - 165);
  // Star 3 ends the bar with the whole marker on it.
  EXPECT_FLOAT_EQ(RectTransform::Of(score.star3Image->gameObject()).anchoredPosition.x, 165 - ScoreWidget::kStarWidth / 2);
  EXPECT_EQ(sounds, std::vector<std::string>{"StarProgressBar"});

  score.UpdateProgressBar(320);  // two thresholds at once: both, each with its sound
  EXPECT_TRUE(score.star2Image->isOn());
  EXPECT_TRUE(score.star3Image->isOn());
  EXPECT_EQ(sounds.size(), 3u);
  EXPECT_GT(score.progressBarImage->fillAmount, 1.f) << "not capped; a full bar shows";

  score.Fill(100, 200, 300);  // the next level
  EXPECT_FALSE(score.star1Image->isOn());
  EXPECT_FLOAT_EQ(score.progressBarImage->fillAmount, 0);
}

TEST_F(LevelWidgetsTest, GoalCounterCountsDownToZeroAndTicksOnce) {
  GameObject& o = ui::Node(app.world(), "Goal", root);
  auto& goal = o.AddComponent<CollectBubblesGoalWidget>();
  GameObject& tick = ui::Node(app.world(), "Tick", &o.transform());
  goal.TickImage = ObjRef(tick);
  goal.Text = Ref<Text>(ui::Node(app.world(), "Text", &o.transform()).AddComponent<Text>());
  goal.Initialize(ColorBubbleType::Red, 10);
  app.Step();  // registered once it is running
  std::vector<std::string> shown;
  // Three events of 4 against a goal of 10 ask for 12: the text reads 6, then 2, then stops at 0
  // instead of -2.
  for (int i = 0; i < 3; ++i) {
    EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Red, 4});
    shown.push_back(goal.Text->text);
  }
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Blue, 4});
  EXPECT_EQ(shown, (std::vector<std::string>{"6", "2", "0"}));
  EXPECT_EQ(goal.remaining(), 0);
  EXPECT_TRUE(tick.activeSelf());
  EXPECT_EQ(sounds, std::vector<std::string>{"ReachedGoal"});
}

}  // namespace
}  // namespace bg::test
