// The level map scene headless, on small levels and a map file of the test's own: the buttons
// a player's progress shows, what opens on arrival and on taps, the fox's walk, the chapter
// popup and the pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account/data_manager.h"
#include "app/map_scene.h"
#include "level/preference_keys.h"
#include "map/home_templates.h"
#include "map/level_map.h"
#include "map/map_page.h"
#include "map/map_reward_flights.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/app_services.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/render_system.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "support/content_fixture.h"
#include "economy/reward_system.h"
#include "ui/alert_popup.h"
#include "ui/animated_button.h"
#include "ui/level_popups.h"
#include "ui/move_to_target_animation.h"
#include "ui/popup_templates.h"
#include "ui/transition.h"
#include "ui/ui_kit.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

// Page and chapter borders differ on purpose of the checks: the first page holds Meadow and Woods,
// the second just Pond. Level 11 thus starts a chapter but no page, and level 21 starts both. The
// last level, 24, must match the number of level files SetUp writes.
const char* kMap = R"({"chapters": [
  {"name": "Meadow", "firstLevel": 1, "lastLevel": 10, "theme": "meadow"},
  {"name": "Woods", "firstLevel": 11, "lastLevel": 20, "theme": "forest"},
  {"name": "Pond", "firstLevel": 21, "lastLevel": 24, "theme": "pond"}],
  "pages": [{"firstLevel": 1, "lastLevel": 20}, {"firstLevel": 21, "lastLevel": 24}]})";

// Builds the map scene over level files and a map.json written for the test, then reads or presses
// its parts through the helpers. Preferences come first, then Open, then the helpers, because
// these dereference the `scene` that Open fills. A test that opens the map more than once loads
// another scene in between, so that the former map is gone before the next is built.
class LevelMapTest : public test::ContentFixture {
 protected:
  LevelMapTest() : ContentFixture("bg_map_") {}

  void SetUp() override {
    ContentFixture::SetUp();
    for (int n = 1; n <= 24; ++n) WriteLevel(n);
    WriteMap(kMap);
    RegisterMapTemplates();
    // Enough lives for a level to be offered; tests about running out store 0 before they call
    // Open.
    Preferences::SetInt(PK::NumLives, 5);
    // Loading this ends the current map between two cases of one test.
    app.world().RegisterScene("empty", [](World&) {});
  }
  // The raw string runs over two lines, which is harmless because a line break between JSON
  // members is plain whitespace. Calling it again for the same number replaces the file.
  void WriteLevel(int n) {
    std::ofstream(dir / "levels" / (std::to_string(n) + ".json"))
        << "{\"number\": " << n << R"(, "columns": 10, "shots": 20, "stars": [50, 100, 150], "colors": ["Red"],
             "boosters": [], "goals": ["10 Red"], "rows": ["R R R R R R R R R R"]})";
  }
  void WriteMap(const std::string& text) { std::ofstream(dir / "map.json") << text; }

  // Builds the map for a player whose next level is `next`; the map starts on the first frame.
  void Open(int next) {
    // Gives the player three of each booster. A test that needs other counts has to write its own
    // record and repeat the steps below.
    Preferences::SetString(PK::PlayerData, "{\"coin\":250,\"nextLevel\":" + std::to_string(next) +
                                               ",\"boosterList\":[3,3,3,3,3]}");
    // The developer's level-number tool (on by default in debug builds) would take touches the
    // tests aim at the page: the map is tried as players get it.
    SetMapTestToolEnabled(false);
    // Called directly instead of loading a scene by name, because it returns the handles to the
    // screen and pages that the helpers use.
    scene = BuildMapSceneParts(app.world());
    // A DataManager left from an earlier Open would still hold that player's record; reading again
    // makes it take up the one just stored.
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    app.Step();
  }
  // Valid only once the scene has been built, since it dereferences the handle unchecked.
  LevelScreen& screen() { return *scene.screen; }
  // The active page is -1 when no page holds the player's level; the helper then returns null
  // instead of indexing with it.
  LevelMap* page() { return scene.pages->activePage() < 0 ? nullptr : scene.pages->Page(scene.pages->activePage()); }
  // Searches the page on show, so null also means that the level is on another page: with levels
  // 1-20 shown, Button(21) is null. Unset entries in the page's list are skipped.
  LevelButton* Button(int level) {
    if (LevelMap* p = page()) {
      for (auto& b : p->buttons) {
        if (b && b->NumLevel == level) return b.get();
      }
    }
    return nullptr;
  }
  // Resource paths of the open popups from the bottom of the stack to the top; references whose
  // popup is already gone are left out.
  std::vector<std::string> Popups() {
    std::vector<std::string> paths;
    for (const ObjRef& r : screen().CurrentPopups) {
      if (r) paths.push_back(r->GetComponent<Popup>()->resourcePath);
    }
    return paths;
  }
  // Looks at the top popup alone. An empty result means that no alert is there, so compare with
  // the expected text, not with emptiness.
  std::string AlertText() {
    auto* alert = screen().TopPopup<AlertPopup>();
    return alert ? alert->text() : "";
  }
  // Depth-first search that accepts only objects active in the hierarchy. Null therefore means
  // hidden as well as absent, which the tests use to check that a button is not offered.
  static GameObject* Find(GameObject& o, const std::string& name) {
    if (o.name() == name && o.activeInHierarchy()) return &o;
    for (GameObject* c : o.children()) {
      if (GameObject* f = Find(*c, name)) return f;
    }
    return nullptr;
  }
  // A tap on the named button of the top popup (or of the map), and the button's delay.
  void Press(const std::string& name) {
    // While a popup is open the search is confined to the top one, so a map button cannot be
    // pressed by name until the popups are closed.
    GameObject* root = screen().CurrentPopups.empty() ? screen().Canvas.get() : screen().CurrentPopups.back().get();
    GameObject* found = root ? Find(*root, name) : nullptr;
    // A fatal assertion in a helper leaves the helper, not the test: the lines after a failed
    // Press still run.
    ASSERT_TRUE(found) << "no button " << name;
    found->GetComponent<AnimatedButton>()->OnPointerClick(0);
    app.RunFor(0.15);
  }
  // Clicks the level's button component directly, not at a screen position, so the button may be
  // scrolled out of view or lie under a popup.
  void Tap(int level) {
    ASSERT_TRUE(Button(level)) << "no button for level " << level;
    Button(level)->gameObject().GetComponent<AnimatedButton>()->OnPointerClick(0);
    app.RunFor(0.15);
  }
  // Shares its coordinates with Above, which makes the two comparable without converting to the
  // screen.
  Vec2 AvatarAt() { return RectTransform::Of(screen().avatar()->gameObject()).anchoredPosition; }
  // Where the fox stands for a level: the button's own position, raised by the avatar's lift. The
  // level must be on the active page, as the button is not checked for null.
  Vec2 Above(int level) {
    return RectTransform::Of(Button(level)->gameObject()).anchoredPosition + Vec2{0, LevelScreen::kAvatarLift};
  }

  // Frames of 0.01 s, so the 0.15 s that Press waits are about 15 frames.
  HeadlessApp app{0.01};
  MapScene scene;
};

TEST_F(LevelMapTest, ButtonsShowProgressAndStars) {
  // Stars stored per level; -1 leaves nothing stored. 0 or nothing shows three (an old win).
  const int stored[] = {-1, 0, 1, 2, 3};
  // The array starts at 0 and the levels at 1. Level 1 has its -1 skipped and level 2 stores a
  // real 0, so both roads to the three-star default are tried.
  for (int n = 1; n <= 5; ++n) {
    if (stored[n - 1] >= 0) Preferences::SetInt(PK::LevelStarsKey(n), stored[n - 1]);
  }
  Open(6);
  struct Expect {
    int level;
    LevelButtonState state;
    int stars;
  };
  const Expect expected[] = {{1, LevelButtonState::Played, 3}, {2, LevelButtonState::Played, 3},
                             {3, LevelButtonState::Played, 1}, {4, LevelButtonState::Played, 2},
                             {5, LevelButtonState::Played, 3}, {6, LevelButtonState::Current, 0},
                             {7, LevelButtonState::Locked, 0}, {20, LevelButtonState::Locked, 0}};
  // With level 6 next, levels 1 to 5 are played, 6 is current and the rest locked. Level 3 has 1
  // stored and lights one star; level 2 has 0 stored and lights three. The star objects and the
  // two number labels must follow the state, not the star count.
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.level);
    LevelButton* b = Button(e.level);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->state(), e.state);
    EXPECT_EQ(b->litStars(), e.stars);
    EXPECT_EQ(b->star1->gameObject().activeSelf(), e.state == LevelButtonState::Played);
    EXPECT_EQ(b->numLevelTextPink->gameObject().activeSelf(), e.state == LevelButtonState::Current);
    EXPECT_EQ(b->numLevelTextBlue->gameObject().activeSelf(), e.state == LevelButtonState::Played);
  }
  EXPECT_EQ(Button(21), nullptr) << "level 21 is on the second page";
}

TEST_F(LevelMapTest, NextLevelZeroCountsAsOne) {
  // A record with 0 must still give the map one current button instead of leaving the whole page
  // locked.
  Open(0);
  EXPECT_EQ(Button(1)->state(), LevelButtonState::Current);
  EXPECT_EQ(Button(2)->state(), LevelButtonState::Locked);
}

TEST_F(LevelMapTest, ArrivalOffersTheCurrentLevelExceptAtAChaptersEndAndPastTheBuild) {
  struct Case {
    int next;
    std::vector<std::string> popups;
    std::string alert;
  };
  const Case cases[] = {
      {3, {"Popups/StartGamePopup"}, ""},
      {10, {}, ""},
      {20, {}, ""},
      {25, {"Popups/AlertPopup"}, kComingSoonText},  // every level won
  };
  // Levels 10 and 20 close the first two chapters, so nothing opens there, while 25 lies one past
  // the last level. The first look comes at 1.3 s and the second at 1.8 s, on either side of the
  // 1.5 s delay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Open(c.next);
    app.RunFor(1.3);
    // The early check leaves out the alert case, so it says nothing about when the alert opens.
    if (c.alert.empty()) {
      EXPECT_TRUE(Popups().empty()) << "nothing opens before 1.5 s";
    }
    app.RunFor(0.5);
    EXPECT_EQ(Popups(), c.popups);
    if (!c.alert.empty()) {
      EXPECT_EQ(AlertText(), c.alert);
    }
    if (auto* start = screen().TopPopup<StartGamePopup>()) {
      EXPECT_EQ(start->numLevel, c.next);
    }
    // Without this the next case would build its map while this one's popups and objects are still
    // there.
    app.world().LoadSceneImmediate("empty");
  }
}

TEST_F(LevelMapTest, WithTheStartPopupOpenTheMapRestsBetweenBeats) {
  RenderSystem& rs = app.world().GetSubsystem<RenderSystem>();
  rs.SetScreenSize(540, 960);
  // The paint checks below read frameChanged(), which needs drawing switched on in the headless
  // app.
  rs.SetDrawingEnabled(true);
  Open(3);  // the map offers level 3 in its start popup
  app.RunFor(3);
  ASSERT_NE(screen().TopPopup<StartGamePopup>(), nullptr);
  // The popup's play button pulses with the map's loops at the beat; in the rest after them
  // nothing is painted.
  World& w = app.world();
  const double beat = ui::kStillScreenBeat;
  // The start of the next beat: at 3.4 beats the floor is 3, so this gives beat 4.
  const double next = (std::floor(w.time.unscaledTime / beat) + 1) * beat;
  // Skips the first 1.3 s of the beat, in which the loops and the button's pulse move, so that the
  // loop below sees just the rest.
  app.RunFor(next + 1.3 - w.time.unscaledTime);
  int painted = 0;
  // Ends shortly before the following beat, whose first pose would be painted and spoil the count.
  while (w.time.unscaledTime < next + beat - 0.05) {
    app.Step();
    painted += rs.frameChanged() ? 1 : 0;
  }
  EXPECT_EQ(painted, 0);
}

TEST_F(LevelMapTest, PastTheBuildTheLastPageShowsEveryLevelPlayed) {
  Open(25);
  // No page contains level 25, yet the map falls back to the last page instead of showing none.
  EXPECT_EQ(scene.pages->activePage(), 1);
  EXPECT_EQ(Button(24)->state(), LevelButtonState::Played);
  EXPECT_NEAR(AvatarAt().y, Above(24).y, 0.5f) << "the fox stands on the last button";
}

TEST_F(LevelMapTest, ALevelNoPageHoldsShowsNoPageAndOpensNothing) {
  std::vector<std::string> logged;
  // The sink writes into a local vector, so the old one is put back straight after Open, before
  // anything else can log.
  Log::Sink old = Log::SetSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
  // The chapter reaches level 24 but the only page ends at 10, which leaves the player's level 12
  // without a button.
  WriteMap(R"({"chapters": [{"name": "A", "firstLevel": 1, "lastLevel": 24, "theme": "meadow"}],
               "pages": [{"firstLevel": 1, "lastLevel": 10}]})");
  Open(12);
  Log::SetSink(old);
  // Twice the 1.5 s after which a start popup would come, so its absence means something.
  app.RunFor(3);
  EXPECT_EQ(scene.pages->activePage(), -1);
  EXPECT_TRUE(Popups().empty());
  bool named = false;
  // Searches within the line, because the message may be only a part of what is logged.
  for (const auto& line : logged) named = named || line.find("map.json: pages: levels 11-24 are in no page") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST_F(LevelMapTest, TheFoxWalksFromTheLevelJustWonOrStandsOnTheCurrentOne) {
  struct Case {
    const char* what;
    int unlocked, lastSelected;
    bool walks;
  };
  const Case cases[] = {
      {"a level just won", 1, 4, true},
      {"no new level", 0, 4, false},
      {"the level won is on another page", 1, 22, false},
  };
  // All three cases play on to level 5. The fox walks just when a level was newly unlocked and the
  // level last started, 4, has a button on the same page; level 22 is on the second page, so the
  // walk has no starting point.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored anew for each case, so a flag the map may have changed on the previous arrival has no
    // influence.
    Preferences::SetInt(PK::UnlockedNextLevel, c.unlocked);
    Preferences::SetInt(PK::LastSelectedLevel, c.lastSelected);
    Open(5);
    // Late enough for the map to be laid out, yet early enough that a walking fox still stands on
    // its first button.
    app.RunFor(0.3);
    const Vec2 start = c.walks ? Above(4) : Above(5);
    // A walking fox does not bob, so its height is checked closely; a standing one may be anywhere
    // in its bobbing range.
    const float bob = c.walks ? 0 : LevelAvatar::kBobHeight * 2;
    EXPECT_NEAR(AvatarAt().x, start.x, 0.5f);
    EXPECT_NEAR(AvatarAt().y, start.y, bob + 0.5f);
    EXPECT_EQ(screen().scrollRect->vertical, !c.walks) << "no scrolling until the fox arrives";
    EXPECT_EQ(screen().avatar()->floating, !c.walks);
    // Now 1.5 s after the opening: the walk has to be over, with scrolling and bobbing switched on
    // again.
    app.RunFor(1.2);
    EXPECT_NEAR(AvatarAt().x, Above(5).x, 0.5f);
    EXPECT_TRUE(screen().avatar()->floating);
    EXPECT_TRUE(screen().scrollRect->vertical);
    EXPECT_NEAR(AvatarAt().y, Above(5).y, LevelAvatar::kBobHeight * 2 + 0.5f) << "bobbing over its place";
    app.world().LoadSceneImmediate("empty");
  }
}

TEST_F(LevelMapTest, TapsOpenTheStartPopupTheLivesPopupOrNothing) {
  struct Case {
    int lives, level;
    std::vector<std::string> popups;
  };
  const Case cases[] = {
      {5, 2, {"Popups/StartGamePopup"}},  // a played level can be replayed
      {5, 10, {"Popups/StartGamePopup"}},
      {0, 2, {"Popups/BuyLivesPopup"}},
      {0, 10, {"Popups/BuyLivesPopup"}},
      {5, 11, {}},  // locked, whatever the lives
      {0, 11, {}},
  };
  // Level 11 gives nothing with 5 lives and with 0, so a locked level must not lead to the lives
  // popup. Levels 2 and 10, played and current, differ only by the lives.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lives) + " lives, level " + std::to_string(c.level));
    Preferences::SetInt(PK::NumLives, c.lives);
    Open(10);  // a chapter's end: nothing opens by itself
    Tap(c.level);
    app.RunFor(0.1);
    EXPECT_EQ(Popups(), c.popups);
    if (auto* start = screen().TopPopup<StartGamePopup>()) {
      EXPECT_EQ(start->numLevel, c.level);
    }
    app.world().LoadSceneImmediate("empty");
  }
}

TEST_F(LevelMapTest, ALevelWhoseFileIsGoneAnswersComingSoon) {
  Open(10);
  // Removed after the map is built: the button exists and looks playable, so the missing file must
  // be noticed at the tap.
  std::filesystem::remove(dir / "levels" / "4.json");
  Tap(4);
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"});
  EXPECT_EQ(AlertText(), "Coming soon...");
}

TEST_F(LevelMapTest, WithoutLivesTheStartPopupSendsToTheLivesPopupNotIntoTheLevel) {
  Preferences::SetInt(PK::NumLives, 0);
  // Starting level 3 would store 3 here, so finding the 2 unchanged at the end shows that the
  // level was not begun.
  Preferences::SetInt(PK::LastSelectedLevel, 2);
  Open(3);
  app.RunFor(2);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/StartGamePopup"});
  Press("PlayButton");
  app.RunFor(0.1);
  // Only the top of the stack is checked; whether the start popup stays underneath is left open.
  EXPECT_EQ(Popups().back(), "Popups/BuyLivesPopup");
  EXPECT_FALSE(Transition::IsRunning());
  EXPECT_EQ(Preferences::GetInt(PK::LastSelectedLevel, 0), 2);
}

TEST_F(LevelMapTest, TheChapterPopupDarkensChaptersTheProgressHasNotReached) {
  struct Case {
    int next;
    std::vector<bool> dark;
  };
  // A chapter is dark while its first level lies beyond the next level. Level 10 still leaves
  // Woods (from 11) dark, 11 lights it, and 24 is past Pond's first level, 21.
  const Case cases[] = {{1, {false, true, true}}, {10, {false, true, true}}, {11, {false, false, true}}, {24, {false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    // The level last started is level 1 (a replay): what is reached follows the progress.
    Preferences::SetInt(PK::LastSelectedLevel, 1);
    Open(c.next);
    Press("ChaptersButton");
    app.RunFor(0.1);
    auto* chapters = screen().TopPopup<ChapterHandler>();
    ASSERT_TRUE(chapters);
    std::vector<bool> dark;
    for (auto& item : chapters->chapterItems) dark.push_back(item->blackOverlay->activeSelf());
    EXPECT_EQ(dark, c.dark);
    EXPECT_EQ(chapters->chapterItems[1]->ChapterName->text, "Woods");
    EXPECT_EQ(chapters->chapterItems[1]->LevelNumber->text, "Levels 11 - 20");
    Press("OkButton");
    // Gives the popup time to close; it would otherwise still be counted as open.
    app.RunFor(0.6);
    EXPECT_TRUE(Popups().empty());
    app.world().LoadSceneImmediate("empty");
  }
}

TEST_F(LevelMapTest, FeaturesComeWithTheProgressAndThoseNotBuiltSayTheyAreComing) {
  struct Case {
    int next, lastSelected;
    bool wheel, chest;
  };
  // The level last started never hides a feature the progress has opened.
  const Case cases[] = {{2, 2, false, false}, {3, 1, true, false}, {5, 1, true, true}, {24, 1, true, true}};
  // Each feature is tried on both sides of its border: next level 2 shows no wheel and 3 does,
  // since level 2 is then won; the chest is there once the next level is 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Preferences::SetInt(PK::LastSelectedLevel, c.lastSelected);
    Open(c.next);
    GameObject& canvas = *screen().Canvas.get();
    EXPECT_EQ(Find(canvas, "SpinWheelButton") != nullptr, c.wheel) << "opens after level 2";
    EXPECT_EQ(Find(canvas, "ChestButton") != nullptr, c.chest) << "opens after level 4";
    app.world().LoadSceneImmediate("empty");
  }
  Open(10);
  ASSERT_TRUE(Find(*screen().Canvas.get(), "RateUsButton"));
  // This test has not registered the home scene's popup templates, so there is no rating popup to
  // build and the alert is what opens.
  Press("RateUsButton");
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"});
  EXPECT_EQ(AlertText(), kFeatureComingText);
  Press("OkButton");
  app.RunFor(0.6);
  app.world().LoadSceneImmediate("empty");
  // Stored between two openings, so the second map has to read it as it is built.
  Preferences::SetInt(PK::RateUsSuccess, 1);
  Open(10);
  app.Step();
  EXPECT_FALSE(Find(*screen().Canvas.get(), "RateUsButton")) << "hidden once the player has rated";
}

TEST_F(LevelMapTest, TheRateButtonGoesAsSoonAsThePlayerHasRated) {
  // Makes the rating popup available here, so that the button opens it instead of the alert.
  RegisterHomePopupTemplates();
  // The store page opens nowhere.
  AppServices::UrlOpener old = AppServices::SetUrlOpener([](const std::string&) { return true; });
  Open(10);
  Press("RateUsButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/RateUsPopup"});
  Press("YesButton");
  // Covers the button's delay, the popup's closing and the map's update, all without another Open.
  app.RunFor(1.5);
  EXPECT_EQ(Preferences::GetInt(PK::RateUsSuccess, 0), 1);
  EXPECT_FALSE(Find(*screen().Canvas.get(), "RateUsButton")) << "gone without reloading the map";

  // Declined, it stays.
  app.world().LoadSceneImmediate("empty");
  // The first half stored a successful rating; without deleting it, the button would be hidden
  // before the popup could be declined.
  Preferences::DeleteKey(PK::RateUsSuccess);
  Open(10);
  Press("RateUsButton");
  app.RunFor(0.1);
  Press("NoButton");
  app.RunFor(1.5);
  EXPECT_TRUE(Find(*screen().Canvas.get(), "RateUsButton"));
  AppServices::SetUrlOpener(std::move(old));
}

TEST_F(LevelMapTest, RewardsEarnedOnTheMapAreToldOnIt) {
  Open(10);
  ASSERT_TRUE(RewardSystem::Instance);
  // The map must react to a grant made directly on the reward system, with no popup of its own
  // asking for it.
  RewardSystem::Instance->AddWatchAdCoin();
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"});
  EXPECT_EQ(AlertText(), EarnedCoinsAlert(25));
  Text* title = screen().TopPopup<AlertPopup>()->titleLabel.get();
  // Fatal, because the next line dereferences the label.
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Great!") << "good news is not headed \"Oops!\"";
}

TEST_F(LevelMapTest, RewardsEarnedOnTheMapFlyToWhereTheyGo) {
  Open(3);
  app.RunFor(2.5);  // the fox has arrived
  // Collects the running flights under all root objects, as a flight's parent is of no interest
  // here. The list is taken afresh at each call, so the pointers must not be kept across frames in
  // which a run may end.
  auto runs = [&] {
    std::vector<MoveToTargetAnimation*> found;
    for (GameObject* root : app.world().roots()) root->GetComponentsInChildren(found);
    return found;
  };
  ASSERT_TRUE(runs().empty());
  RewardSystem::Instance->AdCoinReward(200);
  auto coins = runs();
  ASSERT_EQ(coins.size(), 1u);
  // The number of flying coins comes from CoinsShown and stands for the amount; it need not be
  // 200. Boosters below are shown one object each.
  EXPECT_EQ(coins[0]->spawnHowManyObjects, MapRewardFlights::CoinsShown(200));
  EXPECT_EQ(coins[0]->endPos.get(), Find(*screen().Canvas, "CoinsWidget")) << "coins go to the coin counter";
  // The coin flight must be over first, or it would be counted along with the booster's.
  app.RunFor(5);
  EXPECT_TRUE(runs().empty()) << "a run goes away by itself";

  RewardSystem::Instance->AdBooster(PurchasableBoosterBubbleType::ColorBomb, 2);
  auto boosters = runs();
  ASSERT_EQ(boosters.size(), 1u);
  EXPECT_EQ(boosters[0]->spawnHowManyObjects, 2);
  EXPECT_EQ(boosters[0]->endPos.get(), &screen().avatar()->gameObject()) << "boosters go to the fox";
  // A grant that adds nothing shows nothing, nor one whose giver shows it (the wheel's prize).
  app.RunFor(5);
  RewardSystem::Instance->AdCoinReward(0);
  EXPECT_TRUE(runs().empty());
  // The prize is really granted, as the returned true shows, and still no flight may start on the
  // map.
  ASSERT_TRUE(RewardSystem::Instance->GrantPrize(50, PurchasableBoosterBubbleType::SuperAim, 0, {}, "test", true));
  EXPECT_TRUE(runs().empty());
}

TEST_F(LevelMapTest, AFlingGlidesOnAndAnEndSpringsBack) {
  Open(10);
  app.RunFor(0.2);
  ScrollRect& view = *screen().scrollRect;
  // A reference to the live scroll position, so later reads give the current value; `bottom`,
  // `released` and `settled` are copies taken at their moment.
  float& y = screen().scrollView->anchoredPosition.y;
  view.SetVerticalNormalizedPosition(0);  // the page's bottom end
  const float bottom = y;

  // Pulled up past the bottom end, the page follows the finger less and less, then springs back.
  app.Press({270, 300});
  app.Step();
  // Ten moves of 30 carry the finger from 300 to 600. The page is already at its end, so it may
  // follow by more than 20 but by less than half the distance.
  for (int i = 1; i <= 10; ++i) {
    app.Move({270, 300 + 30.f * static_cast<float>(i)});
    app.Step();
  }
  EXPECT_GT(y - bottom, 20) << "it stretches";
  EXPECT_LT(y - bottom, 150) << "but much less than the finger's 300";
  app.Release({270, 600});
  app.RunFor(1.0);
  EXPECT_NEAR(y, bottom, 1);

  // A quick flick down the screen shows the levels above and glides on after the finger lifts.
  app.Press({270, 700});
  app.Step();
  // Five moves of 50 in frames of 0.01 s: fast enough for the release to leave the page with
  // speed.
  for (int i = 1; i <= 5; ++i) {
    app.Move({270, 700 - 50.f * static_cast<float>(i)});
    app.Step();
  }
  app.Release({270, 450});
  app.Step();
  const float released = y;
  // The page has to cover more than 100 further units without a finger on it; stopping at the
  // release would fail.
  app.RunFor(0.3);
  EXPECT_LT(y, released - 100) << "momentum";
  app.RunFor(4);
  const float settled = y;
  // Two readings half a second apart tell a page at rest from one that is still gliding slowly.
  app.RunFor(0.5);
  EXPECT_NEAR(y, settled, 0.5f) << "and it comes to rest";
}

TEST_F(LevelMapTest, PagingButtonsShowTheOtherPages) {
  Open(5);
  EXPECT_FALSE(scene.pages->previousButton->activeSelf());
  // The two presses take about 0.3 s together, well before the start popup opens at 1.5 s. Once it
  // is open, Press would look for the paging buttons inside it.
  Press("NextPageButton");
  EXPECT_EQ(scene.pages->activePage(), 1);
  EXPECT_EQ(Button(21)->state(), LevelButtonState::Locked);
  EXPECT_FALSE(scene.pages->nextButton->activeSelf());
  // Turning the page must leave scrolling usable, although the fox's walk can switch it off.
  EXPECT_TRUE(screen().scrollRect->vertical);
  Press("PreviousPageButton");
  EXPECT_EQ(scene.pages->activePage(), 0);
  EXPECT_EQ(Button(5)->state(), LevelButtonState::Current);
}

TEST_F(LevelMapTest, BackToTheCurrentLevelsPageLandsAtTheCurrentLevel) {
  Open(15);
  // Taken right after the map opens at level 15, before any paging moves the view.
  const float atCurrent = screen().scrollView->anchoredPosition.y;
  Press("NextPageButton");
  Press("PreviousPageButton");
  ASSERT_EQ(scene.pages->activePage(), 0);
  // Returning has to restore the same place, not the top or the bottom of the page.
  EXPECT_FLOAT_EQ(screen().scrollView->anchoredPosition.y, atCurrent);
}

TEST_F(LevelMapTest, AChapterTapGoesToItsPageAndALockedLevelShakesAndShowsItsNumber) {
  Open(5);
  // The start popup is awaited and closed first; otherwise it could open halfway and take the
  // presses meant for the map.
  ASSERT_TRUE(app.RunUntil([&] { return !Popups().empty(); }, 3));
  Press("CloseButton");
  app.RunFor(0.6);
  Press("ChaptersButton");
  app.RunFor(0.1);
  // The third chapter, Pond, begins at level 21, so the tap has to turn the page as well as close
  // the popup.
  Press("Chapter3");
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(scene.pages->activePage(), 1) << "the Pond's levels are on the second page";

  Press("PreviousPageButton");
  LevelButton* locked = Button(8);
  ASSERT_EQ(locked->state(), LevelButtonState::Locked);
  EXPECT_TRUE(locked->numLevelTextLocked->gameObject().activeSelf());
  EXPECT_EQ(locked->numLevelTextLocked->text, "8");
  EXPECT_FALSE(Button(5)->numLevelTextLocked->gameObject().activeSelf());
  Tap(8);
  app.Step();
  // One click and a few frames in, the button must be turned; after another second it must be back
  // at exactly 0, so that repeated taps cannot leave it tilted.
  EXPECT_NE(locked->transform().localRotation, 0) << "it shakes";
  app.RunFor(1);
  EXPECT_EQ(locked->transform().localRotation, 0) << "and comes to rest";
  EXPECT_TRUE(Popups().empty()) << "nothing opens";
}

TEST_F(LevelMapTest, TheSettingsOpenOnTheMapAndAResetShowsThereOnceClosed) {
  // Gives all the levels before 12 a star record, as for a player who has really won them.
  for (int n = 1; n <= 11; ++n) Preferences::SetInt(PK::LevelStarsKey(n), 2);
  Open(12);
  ASSERT_TRUE(app.RunUntil([&] { return Popups() == std::vector<std::string>{"Popups/StartGamePopup"}; }, 3));
  Press("CloseButton");
  app.RunFor(0.6);
  Press("SettingsButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/SettingsPopup"});
  Press("ResetProgressButton");
  app.RunFor(0.1);
  Press("YesButton");
  app.RunFor(0.1);
  // The reset has already happened, as the next check shows, but the settings popup stays open
  // beneath the alert. The map is rebuilt only when both have been closed.
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/SettingsPopup", "Popups/AlertPopup"}));
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 1);
  EXPECT_FALSE(Transition::IsRunning()) << "the map waits for the player to read it";
  Press("OkButton");
  app.RunFor(0.6);
  Press("CloseButton");
  // Kept short so that the transition is still under way when it is checked.
  app.RunFor(0.3);
  EXPECT_TRUE(Transition::IsRunning()) << "the map is built again with the progress as it now is";
}

TEST_F(LevelMapTest, TheHomeButtonAndEscapeGoHomeOnceThePopupsAreClosed) {
  app.world().RegisterScene("home", [](World& w) { w.CreateObject("in home"); });
  Open(3);
  ASSERT_TRUE(app.RunUntil([&] { return !Popups().empty(); }, 3));
  // One Back press does one thing: the first closes the popup and must not start a transition, the
  // second leaves for home.
  app.world().input.QueueKey(Key::Back);
  app.RunFor(0.5);
  EXPECT_TRUE(Popups().empty()) << "Escape closes the start popup first";
  EXPECT_FALSE(Transition::IsRunning());
  app.world().input.QueueKey(Key::Back);
  app.RunFor(1.5);
  EXPECT_EQ(app.world().sceneName(), "home");

  Open(3);
  // Too short for the start popup to open, so Press searches the map's canvas, where the home
  // button is.
  app.RunFor(0.2);
  Press("HomeButton");
  app.RunFor(1.5);
  EXPECT_EQ(app.world().sceneName(), "home");
}

TEST_F(LevelMapTest, TheStartPopupOffersTheBoostersTheLevelHasAndThePlayerOwns) {
  // Replaces the level's file with one that offers four boosters and leaves out the circle bomb,
  // so that owning a booster and being offered it can differ.
  std::ofstream(dir / "levels" / "5.json")
      << R"({"number": 5, "columns": 10, "shots": 20, "stars": [50, 100, 150], "colors": ["Red"],
             "boosters": ["SuperAim", "RainbowBubble", "HorizontalBomb", "ColorBomb"], "goals": ["10 Red"],
             "rows": ["R R R R R R R R R R"]})";
  // Repeats Open's steps by hand, since Open would store three of each booster.
  Preferences::SetString(PK::PlayerData, R"({"coin":250,"nextLevel":5,"boosterList":[2,1,0,4,1]})");
  scene = BuildMapSceneParts(app.world());
  if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
  ASSERT_TRUE(app.RunUntil([&] { return screen().TopPopup<StartGamePopup>() != nullptr; }, 3));
  app.Step();
  StartGamePopup& start = *screen().TopPopup<StartGamePopup>();
  // Toggle by toggle: 0 and 1 are offered and owned, 2 is offered but the stock is 0, 3 has a
  // stock of 4 but is not offered, and 4 is offered with one owned. The lock marks just the
  // booster that is not offered, not the one that has run out.
  std::vector<bool> choosable, locked;
  for (auto& t : start.boosterToggles) {
    choosable.push_back(t->choosable);
    locked.push_back(t->lockedMark->activeSelf());
  }
  EXPECT_EQ(choosable, (std::vector<bool>{true, true, false, false, true})) << "offered and owned";
  EXPECT_EQ(locked, (std::vector<bool>{false, false, false, true, false})) << "the circle bomb is not offered";
  EXPECT_EQ(start.boosterToggles[0]->count->text, "2");

  Press("Booster0");
  Press("Booster1");
  // Bit i stands for toggle i, so choosing 0 and 1 gives 3; swapping 1 for 4 gives 1 + 16 = 17.
  EXPECT_EQ(start.chosenBoosters(), 1 << 0 | 1 << 1);
  Press("Booster4");  // one booster bubble a shot: the colour bomb takes the rainbow's place
  EXPECT_EQ(start.chosenBoosters(), 1 << 0 | 1 << 4);
  EXPECT_FALSE(start.boosterToggles[1]->chosenMark->activeSelf());
  Press("Booster2");  // owned none: nothing
  app.RunFor(0.5);    // (a button takes one tap in half a second)
  // This takes the colour bomb's place in turn, so switching it off afterwards leaves bit 0 alone.
  Press("Booster1");
  app.RunFor(0.5);
  Press("Booster1");  // and off again
  EXPECT_EQ(start.chosenBoosters(), 1 << 0);
  Press("Booster4");
  Press("PlayButton");
  // The same bit mask is stored as the player's choice for the level about to start.
  EXPECT_EQ(Preferences::GetInt(PK::StartBoosters, 0), 1 << 0 | 1 << 4);
  EXPECT_EQ(Preferences::GetInt(PK::LastSelectedLevel, 0), 5);
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::SuperAim), 2) << "taken only as the level starts";
}

TEST_F(LevelMapTest, TheTestToolSetsThePlayersNextLevel) {
  Open(3);
  // Open has switched the developer's tool off, so the test adds one itself.
  auto& tool = app.world().CreateObject("Tool").AddComponent<SetLevelNumber>();
  tool.SetLevelNumber_();
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 3) << "nothing typed";
  // Typing appends digits, giving 99, which is beyond the last level and must leave the record as
  // it is.
  for (int d : {9, 9}) tool.Type(d);
  tool.SetLevelNumber_();
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 3) << "not a level of this build";
  // A -1 deletes the last digit; two of them clear the 99.
  tool.Type(-1);
  tool.Type(-1);
  // 1, 7 and 3 make 173, and the -1 takes the 3 away, leaving 17.
  for (int d : {1, 7, 3, -1}) tool.Type(d);
  tool.SetLevelNumber_();
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 17);
  EXPECT_EQ(PlayerData::FromJson(Preferences::GetString(PK::PlayerData))->nextLevel, 17) << "stored";
  app.RunFor(0.1);
  EXPECT_TRUE(Transition::IsRunning()) << "the map shows it";
}

}  // namespace
}  // namespace bg
