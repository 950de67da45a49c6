/*
 * Opens the home scene on a headless app and checks the starter gift and consent, where Play
 * leads, that services and the frame counter are made once, and how often the screen repaints.
 * Tests that need a particular player write the preferences before OpenHome, then read the outcome
 * from the preferences, DataManager, the popup count or the recorded writes. A further OpenHome in
 * the same test is the player coming back: the app and the store stay, while the scene is loaded
 * afresh. The two SceneUtilitiesTest cases leave the home scene out and build small worlds of
 * their own for DDOL and SetFps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "economy/purchase_manager.h"
#include "map/home_fixture.h"
#include "map/home_motion.h"
#include "map/promo_popups.h"
#include "map/scene_utilities.h"
#include "platform/render/render_system.h"
#include "ui/settings_popup.h"
#include "ui/ui_kit.h"

namespace bg::test {
namespace {

using B = PurchasableBoosterBubbleType;
// This is not the order of the stored boosterList: there the circle bomb sits at index 3, here at
// index 4. Loop over it, but don't use its positions as indexes into the record.
constexpr B kAllBoosters[] = {B::SuperAim, B::RainbowBubble, B::HorizontalBomb, B::ColorBomb, B::CircleBomb};

// Needs a live DataManager, so call it after OpenHome has set up the game services.
int Stock(B type) { return DataManager::Instance->GetBoosterValue(type); }

// A record whose stock is not the new player's three of each, so the gift shows.
void StoreRecordWithFewBoosters() {
  // None of the counts is three, and the circle bomb's 5 lies above it, so a gift that adds to the
  // stock can be told from one that sets it.
  Preferences::SetString(PreferenceKeys::PlayerData, R"({"coin":250,"nextLevel":1,"boosterList":[0,1,0,5,0]})");
}

TEST_F(HomeTest, FirstStartChoosesLevelOneAsksForConsentAndGivesTheStarterBoostersInOneWrite) {
  StoreRecordWithFewBoosters();
  HomeScreen& screen = OpenHome();
  EXPECT_EQ(Preferences::GetInt(PK::LastSelectedLevel, 0), 1);
  ASSERT_NE(screen.TopPopup<PrivacyPolicyPopup>(), nullptr);
  EXPECT_EQ(screen.popupCount(), 1);
  // The gift sets the stock instead of adding to it: the stored 1 becomes 3, and the stored 5
  // becomes 3 as well.
  for (B type : kAllBoosters) EXPECT_EQ(Stock(type), 3) << ToString(type);
  EXPECT_EQ(Preferences::GetInt(PK::AdFreeBoosters, 0), 1);
  // The gift and its flag in one write: a kill can neither lose nor repeat it.
  ASSERT_EQ(WritesOf(std::string(PK::AdFreeBoosters)), 1);
  // Each entry holds the keys that one write carried. The assertion above guarantees a matching
  // entry, so this loop cannot pass by finding nothing.
  for (const auto& keys : prefs.writes) {
    if (keys.count(std::string(PK::AdFreeBoosters))) {
      EXPECT_TRUE(keys.count(std::string(PK::PlayerData)));
    }
  }
}

TEST_F(HomeTest, ComingBackGivesNothingAgainAndAsksForConsentUntilAccepted) {
  OpenHome();
  // The second argument is the new stock, not a change. A gift repeated on the way back would show
  // as 3 instead of 1.
  DataManager::Instance->UpdateBoosterValue(B::ColorBomb, 1);  // one used in a level
  // Differs from the 1 that a first start stores, so overwriting the choice would be noticed.
  Preferences::SetInt(PK::LastSelectedLevel, 6);

  HomeScreen& again = OpenHome();
  EXPECT_EQ(Stock(B::ColorBomb), 1);
  EXPECT_EQ(Stock(B::SuperAim), 3);
  EXPECT_EQ(WritesOf(std::string(PK::AdFreeBoosters)), 1);
  EXPECT_EQ(Preferences::GetInt(PK::LastSelectedLevel, 0), 6) << "a chosen level is kept";
  ASSERT_NE(again.TopPopup<PrivacyPolicyPopup>(), nullptr) << "not accepted yet";

  ASSERT_TRUE(Tap("AgreeButton"));
  // The tap's click lands 0.1 s later; the rest of the second lets the popup close before it is
  // counted.
  app.RunFor(1);
  EXPECT_EQ(again.popupCount(), 0);
  EXPECT_EQ(OpenHome().popupCount(), 0) << "accepted once, never asked again";
}

TEST_F(HomeTest, AStarterGiftTheStoreRefusedIsGivenAtTheNextStart) {
  StoreRecordWithFewBoosters();
  // Raised after the record is stored, so the store holds the old counts and refuses what the home
  // scene writes.
  prefs.refuse = true;
  OpenHome();
  prefs.refuse = false;
  EXPECT_EQ(Preferences::GetInt(PK::AdFreeBoosters, 0), 0);
  // Stock reads DataManager, not the store, so a refused write must leave the counts in memory
  // unchanged too.
  EXPECT_EQ(Stock(B::SuperAim), 0) << "neither the boosters nor the flag";
  EXPECT_EQ(Stock(B::CircleBomb), 5);

  OpenHome();
  for (B type : kAllBoosters) EXPECT_EQ(Stock(type), 3) << ToString(type);
  EXPECT_EQ(Preferences::GetInt(PK::AdFreeBoosters, 0), 1);
}

TEST_F(HomeTest, PlayGoesIntoLevelOneForANewPlayerAndToTheMapForOthers) {
  World& w = app.world();
  // Bare scenes under these two names are enough, since the test compares just sceneName().
  w.RegisterScene("map", [](World& world) { world.CreateObject("MapScene"); });
  w.RegisterScene("game", [](World& world) { world.CreateObject("GameScene"); });
  struct Case {
    int lastSelected;
    const char* scene;
  };
  for (const Case& c : {Case{0, "game"}, Case{7, "map"}}) {
    Preferences::SetInt(PK::LastSelectedLevel, c.lastSelected);
    // With consent already given, no popup stands between the player and the Play button.
    Preferences::SetInt(PK::PrivacyPolicy, 1);
    OpenHome();
    // Enter plays as the button does.
    if (c.lastSelected % 2 == 0) {
      ASSERT_TRUE(Tap("PlayButton"));
    } else {
      w.input.QueueKey(Key::Accept);
    }
    app.RunFor(2);
    EXPECT_EQ(w.sceneName(), c.scene) << "last chosen level " << c.lastSelected;
  }
}

TEST_F(HomeTest, ThePurchaseServiceIsMadeOnlyWhenNoneRuns) {
  int made = 0;
  // The lambda refers to the local counter; the fixture's TearDown clears the templates, so it is
  // not called after the test ends.
  Resources::RegisterTemplate("Services/PurchaseManager", [&made](World& world, Transform* parent) -> GameObject& {
    ++made;
    return world.CreateObject("Store", parent);
  });
  OpenHome();
  ASSERT_NE(PurchaseManager::Instance, nullptr) << "the services kept across scenes run one";
  EXPECT_EQ(made, 0);

  // A build whose services hold none: the home screen makes one, once for the whole run.
  PurchaseManager* running = std::exchange(PurchaseManager::Instance, nullptr);
  OpenHome();
  OpenHome();
  // Gives the running service its pointer back before the scene is torn down.
  PurchaseManager::Instance = running;
  EXPECT_EQ(made, 1);
  // The template calls its object "Store", yet it has to be found under the service's name.
  EXPECT_NE(app.world().FindIncludingInactive("PurchaseManager"), nullptr);
}

TEST_F(HomeTest, SettingsButtonOpensTheSettingsPopupOnce) {
  Preferences::SetInt(PK::PrivacyPolicy, 1);
  HomeScreen& screen = OpenHome();
  // Called directly because Tap's click lands 0.1 s later: this way both requests arrive before a
  // frame has run.
  screen.OnSettingsButtonPressed();
  screen.OnSettingsButtonPressed();  // a second tap in the same frame
  app.Step(3);
  EXPECT_EQ(screen.popupCount(), 1);
  EXPECT_NE(screen.TopPopup<SettingsPopup>(), nullptr);
}

TEST_F(HomeTest, TheFrameRateCounterIsKeptOnceAcrossScenesAndHiddenFromPlayers) {
  OpenHome();
  OpenHome();  // the scene's own copy of the counter removes itself
  app.Step(2);
  int counters = 0;
  for (GameObject* root : app.world().roots()) counters += root->name() == "FpsCanvas" ? 1 : 0;
  EXPECT_EQ(counters, 1);
  Transform* label = app.world().FindIncludingInactive("FpsCanvas")->transform().Find("Fps");
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->gameObject().activeSelf()) << "not shown unless asked for";
}

TEST_F(HomeTest, TheHomeMovesOnTheStillScreensBeatAndRestsBetween) {
  Preferences::SetInt(PK::PrivacyPolicy, 1);
  Preferences::SetInt(PK::AdFreeBoosters, 1);
  World& w = app.world();
  RenderSystem& rs = w.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(540, 960);
  rs.SetDrawingEnabled(true);
  OpenHome();
  const double beat = ui::kStillScreenBeat;
  // Adding 2 leaves at least one whole beat for the start-up to settle: at 2.4 beats the floor is
  // 2, so the measured beat is number 4.
  const double next = (std::floor(w.time.unscaledTime / beat) + 2) * beat;
  app.RunFor(next - 0.02 - w.time.unscaledTime);
  // One whole beat: the clouds, bubbles, leaves, sign, letters and fox move in poses at its
  // start, in parts of the screen, and nothing is painted in the rest of it.
  int moving = 0, resting = 0, whole = 0;
  // Stops 0.05 s short of the following beat, so that beat's first pose is not counted as painting
  // during the rest.
  while (w.time.unscaledTime < next + beat - 0.05) {
    app.Step();
    if (!rs.frameChanged()) continue;
    if (w.time.unscaledTime - next < BeatMotion::kMovingSeconds + 0.05) ++moving;
    else ++resting;
    whole += rs.lastDrawWasFull() ? 1 : 0;
  }
  EXPECT_GE(moving, 6);
  // The upper bound is the number of poses that fit in the moving time, plus one for the pose at
  // the start.
  EXPECT_LE(moving, BeatMotion::kMovingSeconds * ui::kStillScreenPoses + 1) << "in poses, not every frame";
  EXPECT_EQ(resting, 0);
  EXPECT_EQ(whole, 0) << "a pose paints the parts that moved";
  EXPECT_GE(w.nextWake(), next + beat - 1e-6) << "asleep until the next beat";
}

// --- the small components

class SceneUtilitiesTest : public ::testing::Test {
 protected:
  // The switch is static and outlives the app, so a test that turns it on must not leave it on for
  // the next.
  void TearDown() override { SetFps::ShowCounter(false); }
};

TEST_F(SceneUtilitiesTest, TheSecondObjectWithAnIdRemovesItselfAndTheFirstOutlivesSceneLoads) {
  HeadlessApp app;
  World& w = app.world();
  w.RegisterScene("next", [](World& world) { world.CreateObject("SceneObject"); });
  auto scope = std::make_unique<World::BuildScope>(w);  // as a scene is built: Awake once the ids are set
  GameObject& first = w.CreateObject("Music");
  first.AddComponent<DDOL>().id = 7;
  GameObject& second = w.CreateObject("MusicCopy");
  second.AddComponent<DDOL>().id = 7;
  GameObject& other = w.CreateObject("Counter");
  other.AddComponent<DDOL>().id = 8;
  scope.reset();
  app.Step();
  EXPECT_NE(w.FindIncludingInactive("Music"), nullptr);
  EXPECT_EQ(w.FindIncludingInactive("MusicCopy"), nullptr);
  EXPECT_NE(w.FindIncludingInactive("Counter"), nullptr) << "another id is kept too";

  w.LoadSceneImmediate("next");
  EXPECT_NE(w.FindIncludingInactive("Music"), nullptr);
  EXPECT_NE(w.FindIncludingInactive("Counter"), nullptr);

  // Once the kept object is gone its id is free again.
  w.Destroy(*w.FindIncludingInactive("Music"));
  // Lets the destruction take effect before an object with the same id wakes.
  app.Step();
  {
    World::BuildScope again(w);
    w.CreateObject("MusicLater").AddComponent<DDOL>().id = 7;
  }
  app.Step();
  EXPECT_NE(w.FindIncludingInactive("MusicLater"), nullptr);
}

TEST_F(SceneUtilitiesTest, AtASteadyFiftyFramesTheCounterShowsFiftyOnceASecond) {
  SetFps::ShowCounter(true);
  HeadlessApp app(1.0 / 50.0);
  World& w = app.world();
  GameObject& o = w.CreateObject("Fps");
  auto& text = o.AddComponent<Text>();
  auto& fps = o.AddComponent<SetFps>();
  fps.textFps = Ref<Text>(text);
  std::vector<std::pair<int64_t, std::string>> shown;
  // 160 frames at 50 a second last 3.2 s: enough for three reports, too short for a fourth.
  for (int frame = 0; frame < 50 * 3 + 10; ++frame) {
    app.Step();
    if (!text.text.empty()) {
      shown.emplace_back(w.time.frameCount, text.text);
      // Emptied after reading, so text seen on a later frame must be a new report.
      text.text.clear();
    }
  }
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& [frame, value] : shown) EXPECT_EQ(value, "50.00 FPS") << "frame " << frame;
  EXPECT_EQ(shown[1].first - shown[0].first, 50);
  EXPECT_EQ(shown[2].first - shown[1].first, 50);
  EXPECT_TRUE(o.activeSelf());
  // The target is 60 while the app steps at 50, so the 50.00 shown is measured and not copied from
  // the target.
  EXPECT_EQ(AppServices::TargetFrameRate(), 60);
}

}  // namespace
}  // namespace bg::test
