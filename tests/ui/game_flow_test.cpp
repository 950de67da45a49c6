/*
 * Runs the real game scene through whole situations, from the start sequence to winning, losing,
 * pausing, buying and quitting, and checks what the player is shown, allowed and charged. The
 * tests write small level files, build the scene through the fixture and drive it with shots,
 * clicks, keys or direct calls while frames are stepped. Results are read from the stack of open
 * popups, the preferences and the player record. Preferences and the DataManager instance outlive
 * a scene, so what the scene reads at its start must be stored before it is built, and tests that
 * build several scenes remove the old one first. The fixture's Build writes a fresh player record,
 * so tests that need a special record build the scene themselves.
 */
#include "game_flow_fixture.h"

#include <algorithm>
#include <cctype>

#include "ui/buy_coins_popup.h"
#include "economy/check_for_free_lives.h"
#include "economy/store_services.h"
#include "ui/alert_popup.h"
#include "play/play_fx.h"
#include "play/shooter.h"
#include "account/facebook_login.h"
#include "ui/end_game_popups.h"
#include "ui/facebook_views.h"
#include "ui/level_popups.h"
#include "ui/level_widgets.h"
#include "ui/settings_popup.h"
#include "ui/sound_player.h"
#include "level/bubble.h"
#include "level/bubble_templates.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/slider.h"
#include "ui/ui_animator.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace bg::test {
namespace {

// The first shot pops 11 bubbles, which passes the goal of 5 with two shots unused. The final 120
// points lie between the thresholds 100 and 150, so the win is worth two stars.
TEST_F(GameFlowTest, WinWithShotsLeftPlaysTheEndSequenceThenStoresStarsAndBestScore) {
  WriteLevel(2, /*shots=*/3, /*goal=*/5);
  Open(2);
  ShootUp();
  ASSERT_TRUE(app.RunUntil([&] { return logic().GameWon; }, 3));
  EXPECT_TRUE(app.RunUntil([&] { return screen().IsLevelCompletedAnimationShown(); }, 2))
      << "two shots left: the level-complete banner and the end sequence come first";
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  // Ten row bubbles and the shot; of the two leftover shots only the one at the shooter pops,
  // as the second tick comes before the next bubble has been dealt: 12 bubbles of 10 points.
  EXPECT_EQ(logic().GameState.Score, 120);
  // The default of -1 tells a key that was never written from a stored zero.
  EXPECT_EQ(Preferences::GetInt(PK::LevelStarsKey(2), -1), 2);
  EXPECT_EQ(Preferences::GetInt(PK::LevelScoreKey(2), -1), 120);
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 3);
  EXPECT_EQ(screen().TopPopup<WinPopup>()->stars(), 2);
  app.RunFor(1.0);
  EXPECT_FALSE(screen().IsLevelCompletedAnimationShown()) << "the banner goes 0.75 s after the popup";
}

// With a single shot left there is no end sequence and that shot adds nothing: ten row bubbles and
// the fired one make 110 points, where the win with two shots left scores 120.
TEST_F(GameFlowTest, WinWithOneShotLeftOpensThePopupAfterHalfASecondWithoutTheBanner) {
  WriteLevel(2, /*shots=*/2, /*goal=*/5);
  Open(2);
  ShootUp();
  ASSERT_TRUE(app.RunUntil([&] { return logic().GameWon; }, 3));
  // The time is taken in the frame where the win is first seen, so the half second is measured
  // from the win and not from the shot.
  const double wonAt = app.world().time.time;
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup", 2));
  EXPECT_NEAR(app.world().time.time - wonAt, 0.5, 0.05);
  EXPECT_FALSE(screen().IsLevelCompletedAnimationShown());
  EXPECT_EQ(logic().GameState.Score, 110);
}

// What a win stores against what was stored before.
TEST_F(GameFlowTest, StoredStarsAndBestScoreOnlyEverImprove) {
  // The old values are in the preferences before the win, shownStars is what this win earned, and
  // the stored values are the better of the two. In row two 110 points show two stars, but the
  // earlier 3 and 500 stay; in row three 110 passes the threshold of 100, so 2 becomes 3 and 90
  // becomes 110.
  struct Case {
    const char* name;
    const char* thresholds;
    int oldStars, oldBest;
    int shownStars, storedStars, storedBest;
  };
  // A win scores 110 here (one shot, none left).
  const Case cases[] = {
      {"first win, two stars", "[50, 100, 150]", 0, 0, 2, 2, 110},
      {"a stored three is never lowered", "[50, 100, 150]", 3, 500, 2, 3, 500},
      {"three stars replace two", "[50, 80, 100]", 2, 90, 3, 3, 110},
      {"a win under the second threshold earns one star", "[50, 200, 300]", 0, 0, 1, 1, 110},
  };
  app.world().RegisterScene("none", [](World&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.world().LoadSceneImmediate("none");  // clears the previous round's scene
    prefs.DeleteAll();
    WriteLevel(2, /*shots=*/1, /*goal=*/5, c.thresholds);
    // A zero in the table means that nothing is written, so the first-win rows run with the keys
    // absent and not with stored zeros.
    if (c.oldStars) Preferences::SetInt(PK::LevelStarsKey(2), c.oldStars);
    if (c.oldBest) Preferences::SetInt(PK::LevelScoreKey(2), c.oldBest);
    Open(2);
    ShootUp();
    ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
    EXPECT_EQ(screen().TopPopup<WinPopup>()->stars(), c.shownStars);
    EXPECT_EQ(Preferences::GetInt(PK::LevelStarsKey(2), 0), c.storedStars);
    EXPECT_EQ(Preferences::GetInt(PK::LevelScoreKey(2), 0), c.storedBest);
  }
}

// Only level 3 offers the super aim, so the first booster button shows whether the bar was set up
// again for the new level.
TEST_F(GameFlowTest, NextSetsUpTheNewLevelAndTryAgainReplaysTheLevelBeingPlayed) {
  WriteLevel(2, 1, 5);
  WriteLevel(3, 1, 5, "[50, 100, 150]", R"(["SuperAim"])");
  Open(2);
  // Remembered to show after the change of level that the same screen object is still in use.
  GameObject* screenObject = &screen().gameObject();
  ASSERT_FALSE(scene.boosters->buttons[0]->isAvailable);
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  Press("NextButton");
  app.RunFor(0.6);
  EXPECT_EQ(LevelNumber(), 3);
  EXPECT_EQ(&screen().gameObject(), screenObject) << "no scene load";
  // A new level tells the player what it asks, and its booster bar is its own.
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/LevelGoalsPopup"}));
  EXPECT_TRUE(scene.boosters->buttons[0]->isAvailable) << "level 3 has the super aim";
  EXPECT_FALSE(screen().CanPlayerShoot()) << "not before the goals popup has gone";
  ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3));

  // Playing level 3 again (the end-of-level popups' replay) builds level 3, not the level the
  // scene opened on.
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  // The scene opened on level 2 and is now playing level 3, so a replay that went back to the
  // opening level would show here. The score must also be back at 0.
  Press("ReplayButton");
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty()) << "a replay of the same level skips its introduction";
  EXPECT_EQ(LevelNumber(), 3);
  EXPECT_EQ(logic().GameState.Score, 0);
  EXPECT_TRUE(screen().CanPlayerShoot());
}

// The lives are set to 0 only after the win, so the attempt itself starts normally and just the
// replay is refused. The win popup stays underneath the offer.
TEST_F(GameFlowTest, ReplayWithNoLivesOffersLivesInstead) {
  WriteLevel(2, 1, 5);
  Open(2);
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  Preferences::SetInt(PK::NumLives, 0);
  Press("ReplayButton");
  app.RunFor(0.2);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/WinPopup", "Popups/BuyLivesPopup"}));
  EXPECT_TRUE(logic().GameWon) << "the level is not restarted";
}


// Each level appears once in the table, so help already seen in one round cannot be what keeps it
// away in another. Level 2 is the counter-example that has no help.
TEST_F(GameFlowTest, FirstTimeHelpOpensAsTheGoalsGoOnItsLevels) {
  struct Case {
    int level;
    const char* popup;     // nullptr: none
    const char* booster;   // the introduced booster's name
  };
  const Case cases[] = {{1, "Popups/TutorialPopup", nullptr}, {5, "Popups/NewBubbleIntroPopup", "Super aim"},
                        {8, "Popups/NewBubbleIntroPopup", "Rainbow bubble"}, {21, "Popups/NewBubbleIntroPopup", "Color bomb"},
                        {2, nullptr, nullptr}};
  app.world().RegisterScene("none", [](World&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    app.world().LoadSceneImmediate("none");
    WriteLevel(c.level, 5, 50);
    // Returns either when a shot is allowed or when help is on top. For the levels with help it
    // must be the second, which the popup list and the shot check below confirm.
    Open(c.level);
    if (!c.popup) {
      // Gives a late popup time to appear before its absence is checked.
      app.RunFor(0.6);
      EXPECT_TRUE(Popups().empty());
      continue;
    }
    ASSERT_EQ(Popups(), std::vector<std::string>{c.popup});
    if (c.booster) {
      EXPECT_EQ(screen().TopPopup<BoosterTutorialIntroPopup>()->boosterNameText->text, c.booster);
    }
    EXPECT_FALSE(screen().CanPlayerShoot()) << "no shot while it is open";
  }
}

// Frame by frame from the scene's start, each popup let up for a moment and then closed with
// its button, as a player does: the first moment a shot is allowed comes after the whole start
// sequence, and nothing of it opens after that.
TEST_F(GameFlowTest, NoShotBeforeTheStartSequenceIsDone) {
  // The popups expected in order of opening. A path may repeat: level 11 shows three cards one
  // after the other, one for each new kind of bubble in its row.
  struct Case {
    int level;
    const char* row;
    std::vector<std::string> sequence;
  };
  const Case cases[] = {
      {1, "R R R R R R R R R R", {"Popups/LevelGoalsPopup", "Popups/TutorialPopup"}},
      // Level 11 brings in ice, the void and the row bomb, and the horizontal bomb booster.
      {11, "R R Ri vo R hb R R R R",
       {"Popups/LevelGoalsPopup", "Popups/BubbleCardPopup", "Popups/BubbleCardPopup", "Popups/BubbleCardPopup",
        "Popups/NewBubbleIntroPopup"}},
  };
  app.world().RegisterScene("none", [](World&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    app.world().LoadSceneImmediate("none");
    prefs.DeleteAll();
    // Written out here because the row and the boosters matter: the fixture's WriteLevel has a
    // fixed row of red bubbles, which would bring in no cards.
    std::ofstream(dir / "levels" / (std::to_string(c.level) + ".json"))
        << "{\"number\": " << c.level << R"(, "columns": 10, "shots": 9, "stars": [50, 100, 150], "colors": ["Red"],
             "boosters": ["SuperAim", "RainbowBubble", "HorizontalBomb"], "goals": ["5 Red"], "rows": [")" << c.row << "\"]}";
    Build(c.level);
    std::vector<std::string> opened;
    // -1 stands for not yet, so firstShot keeps only the first frame in which a shot is allowed.
    double topSince = 0, firstShot = -1, lastOpened = -1;
    GameObject* top = nullptr;
    // Goes on for three seconds after the first allowed shot, so a popup that opens too late is
    // still recorded. The limit of 20 on the world clock ends the loop when the level never
    // starts.
    while (app.world().time.time < 20 && (firstShot < 0 || app.world().time.time < firstShot + 3)) {
      app.Step();
      const double now = app.world().time.time;
      GameObject* current = screen().CurrentPopups.empty() ? nullptr : screen().CurrentPopups.back().get();
      // Compares objects and not paths, so three cards in a row with the same path count as three.
      // A popup that comes back to the top when another closes would be recorded again too.
      if (current != top) {
        top = current;
        topSince = now;
        if (current) {
          opened.push_back(current->GetComponent<Popup>()->resourcePath);
          lastOpened = now;
        }
      }
      if (screen().CanPlayerShoot() && firstShot < 0) firstShot = now;
      // Help is read for half a second, then closed (the goals close by themselves).
      if (current && now - topSince > 0.5 && opened.back() != "Popups/LevelGoalsPopup") {
        // The condition stays true until the popup has gone, so the button is clicked on every
        // frame of its closing. The exact sequence expected below shows that the extra clicks skip
        // nothing.
        if (GameObject* ok = Find(*current, "OkButton")) ok->GetComponent<AnimatedButton>()->OnPointerClick(0);
      }
    }
    EXPECT_EQ(opened, c.sequence);
    ASSERT_GT(firstShot, 0) << "the level starts in the end";
    EXPECT_GT(firstShot, lastOpened) << "a shot was allowed before the last of the start sequence opened";
    // The first shot goes off with nothing over it.
    ShootUp();
    // Nine shots minus the one just fired.
    EXPECT_EQ(bubbles().NumBubblesLeft, 8);
    EXPECT_TRUE(Popups().empty());
  }
}

// The preferences are kept between the scenes here, as that is how the second visit knows the
// tutorial has been seen.
TEST_F(GameFlowTest, TheTutorialShowsOncePerPlayerAndThePausePopupOffersItAgain) {
  WriteLevel(1, 5, 50);
  Open(1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/TutorialPopup"});
  Press("OkButton");
  ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 2));

  // Level 1 again, in a new visit to the game: the goals only.
  app.world().RegisterScene("none", [](World&) {});
  app.world().LoadSceneImmediate("none");
  // The fixture's Open also returns when help appears, so the check that a shot is allowed is what
  // tells the two outcomes apart.
  Open(1);
  EXPECT_TRUE(screen().CanPlayerShoot());
  app.RunFor(3);
  EXPECT_TRUE(Popups().empty()) << "no tutorial on a replay";

  // Asked for from the pause popup, it shows, and the level goes on once it has gone.
  Press("PauseButton");
  app.RunFor(0.1);
  Press("HelpButton");
  ASSERT_TRUE(WaitForPopup("Popups/TutorialPopup", 1));
  EXPECT_EQ(Popups().size(), 1u) << "the pause popup has gone";
  EXPECT_FALSE(screen().CanPlayerShoot());
  Press("OkButton");
  ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 1));
  EXPECT_TRUE(Popups().empty());

  // A level without help offers none.
  WriteLevel(2, 5, 50);
  app.world().LoadSceneImmediate("none");
  Open(2);
  Press("PauseButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"});
  // Find passes over inactive objects, so a help button that is present but hidden counts as not
  // offered.
  EXPECT_FALSE(Find(*screen().CurrentPopups.back(), "HelpButton"));
}

// Next is tapped about 0.3 s after the win popup opens, before the interstitial would come by
// itself a second after it. Leaving the popup must show it at once, and the delayed one must not
// follow.
TEST_F(GameFlowTest, NextTappedBeforeTheInterstitialShowsItBetweenTheLevels) {
  WriteLevel(12, 1, 5);
  WriteLevel(13, 5, 50);
  Open(12);
  // The advertisement has to be loaded before the win, or there would be nothing to show. Its load
  // delay runs on the test clock, which stepping frames does not move.
  LetAdsLoad();
  int interstitials = 0;
  // The comparison adds 1 for an interstitial being shown and 0 for any other report.
  Connection counting = AdManager::Instance()->Reported.Connect([&](AdReport r) {
    interstitials += r == AdReport::ShowInterstitialAd;
  });
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  app.RunFor(0.3);
  Press("NextButton");
  EXPECT_EQ(interstitials, 1) << "at once, as the win popup is left";
  TestAdShowing* ad = Ads().showing();
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(ad->kind(), AdKind::Interstitial);
  // Two seconds would be enough for the goals popup to open. Level 13 is already set up by then,
  // but its introduction must still be waiting for the advertisement to close.
  app.RunFor(2);
  EXPECT_EQ(LevelNumber(), 13);
  EXPECT_TRUE(Popups().empty()) << "the next level's start sequence waits for the advertisement";
  EXPECT_FALSE(screen().CanPlayerShoot());
  ad->Close();
  app.Step();
  ASSERT_TRUE(WaitForPopup("Popups/LevelGoalsPopup", 1));
  ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3));
  // Runs past the moment at which the delayed interstitial would have come.
  app.RunFor(2);
  EXPECT_EQ(interstitials, 1) << "once";
  EXPECT_EQ(Ads().showing(), nullptr);
}

// Level 9 must show none, levels 10 and 12 one each. The advertisement is loaded in every round,
// so a missing one is due to the level and not to an empty network.
TEST_F(GameFlowTest, InterstitialFollowsWinsOfLevelEightTenAndFromTwelve) {
  app.world().RegisterScene("none", [](World&) {});
  for (auto [level, shown] : {std::pair{9, 0}, std::pair{10, 1}, std::pair{12, 1}}) {
    SCOPED_TRACE(level);
    app.world().LoadSceneImmediate("none");
    WriteLevel(level, 1, 5);
    Open(level);
    LetAdsLoad();
    int interstitials = 0;
    Connection counting = AdManager::Instance()->Reported.Connect([&](AdReport r) {
      interstitials += r == AdReport::ShowInterstitialAd;
    });
    ShootUp();
    ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
    // 0.95 s and then another 0.1 s put the two checks on either side of the one-second delay.
    app.RunFor(0.95);
    EXPECT_EQ(interstitials, 0) << "not before a second has passed";
    app.RunFor(0.1);
    EXPECT_EQ(interstitials, shown);
    TestAdShowing* ad = Ads().showing();
    ASSERT_EQ(ad != nullptr, shown == 1);
    if (ad) {
      EXPECT_EQ(ad->kind(), AdKind::Interstitial);
      // Closed before the next round, so its check for a showing advertisement does not find this
      // one.
      ad->Close();
      app.Step();
    }
  }
}

// Each test starts with the level lost and the out-of-shots popup open. No life has been taken at
// this point: that happens only when the offer is turned down, so a purchase leaves all five.
class OutOfShotsTest : public GameFlowTest {
 protected:
  void SetUp() override {
    GameFlowTest::SetUp();
    WriteLevel(4, /*shots=*/1, /*goal=*/50);  // one shot pops 11 of 50
    Open(4);
    ShootUp();
    ASSERT_TRUE(app.RunUntil([&] { return logic().GameLost; }, 3));
    ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup", 2));
  }
};

// 90 coins pay for five more shots and leave 0. The canvas on top is shown only while the offer is
// open, and since the same attempt goes on, the lives stay at 5.
TEST_F(OutOfShotsTest, BuyingExtraShotsSpendsCoinsAndPlaysOn) {
  EXPECT_TRUE(screen().TopCanvas->activeSelf());
  Preferences::SetInt(PK::NumCoins, 90);  // exactly the price is enough
  Press("BuyButton");
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 0);
  EXPECT_EQ(bubbles().NumBubblesLeft, 5);
  EXPECT_FALSE(screen().TopCanvas->activeSelf());
  EXPECT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 2));
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 5);
}

// One coin short. The shop opens over the offer, which stays in the list below it, and nothing is
// spent.
TEST_F(OutOfShotsTest, TooFewCoinsOpensTheShopOverTheOffer) {
  Preferences::SetInt(PK::NumCoins, 89);
  Press("BuyButton");
  app.RunFor(0.2);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/OutOfBubblesPopup", "Popups/BuyCoinsPopup"}));
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 89);
}

// For a moment no popup is open: the offer has gone and the lose popup comes only later. By then
// the life has been taken, 5 to 4, and as the bar is no longer full the countdown to the next one
// runs.
TEST_F(OutOfShotsTest, GivingUpLosesTheLevelAndALife) {
  Press("CloseButton");
  EXPECT_TRUE(Popups().empty());
  ASSERT_TRUE(WaitForPopup("Popups/LosePopup", 1));
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
  EXPECT_TRUE(screen().TopPopup<LosePopup>()->lifeLost->activeSelf()) << "the popup shows the life it took";
  EXPECT_TRUE(scene.lives->isRunningCountdown());
}

// The fixture's LetAdsLoad is not called, so no advertisement is ready. The alert does not hold up
// the loss: the lose popup opens over it without waiting for it to be closed.
TEST_F(OutOfShotsTest, WatchingAnAdWithNoneLoadedAlertsAndLoses) {
  Press("WatchAdButton");
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"});
  EXPECT_EQ(screen().TopPopup<AlertPopup>()->text(), "Ad could not Load.\nPlease try again later.");
  ASSERT_TRUE(WaitForPopup("Popups/LosePopup", 1)) << "the lose popup opens over the alert";
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/AlertPopup", "Popups/LosePopup"}));
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
}

// A click acts 0.1 s after the tap, so a second one after 0.05 s lands while the first is still
// pending. Buying came first: 200 - 90 = 110, and the close must not lose the level as well.
TEST_F(OutOfShotsTest, TwoButtonsTappedWithinTheClickDelayActOnce) {
  // Buying then closing, and closing then buying: whichever acts first is the only one.
  Preferences::SetInt(PK::NumCoins, 200);
  Click("BuyButton");
  app.RunFor(0.05);
  Click("CloseButton");
  // Long enough for a lose popup to open if the second tap had counted.
  app.RunFor(1.5);
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 110) << "paid once";
  EXPECT_EQ(bubbles().NumBubblesLeft, 5);
  EXPECT_TRUE(Popups().empty()) << "no lose popup after the purchase";
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 5) << "and no life lost";
  EXPECT_TRUE(screen().CanPlayerShoot());
}

// The same two taps in the other order: the close acts, the purchase does not, so the 200 coins
// stay and the life goes.
TEST_F(OutOfShotsTest, ClosingThenBuyingWithinTheClickDelayOnlyCloses) {
  Preferences::SetInt(PK::NumCoins, 200);
  Click("CloseButton");
  app.RunFor(0.05);
  Click("BuyButton");
  ASSERT_TRUE(WaitForPopup("Popups/LosePopup", 1.5));
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 200);
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
  EXPECT_TRUE(logic().GameLost);
}

// Closing the game costs a life only while a level is at stake.
struct QuitCase {
  // One moment for quitting and the lives expected afterwards, out of the five at the start. The
  // text also selects the steps that lead to that moment, so the strings in QuitTest and in the
  // instantiation must match exactly.
  const char* when;
  int livesAfterQuit;
};
// GoogleTest does not accept spaces or hyphens in a parameter's name, so each becomes an
// underscore: "at the out-of-shots popup" turns into "at_the_out_of_shots_popup".
std::string QuitCaseName(const ::testing::TestParamInfo<QuitCase>& param) {
  std::string name = param.param.when;
  for (char& ch : name) {
    // std::isalnum is undefined for negative values other than EOF, which a plain char can hold,
    // hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}
class QuitTest : public GameFlowTest, public ::testing::WithParamInterface<QuitCase> {};

// The cases at the lose popup and at the out-of-shots popup both end with 4 lives, for different
// reasons: in the first the loss has already taken the life and quitting takes none, in the second
// the quit itself does.
TEST_P(QuitTest, QuittingCostsALifeOnlyWhileTheLevelIsAtStake) {
  const std::string when = GetParam().when;
  WriteLevel(2, 5, 5);   // won at the first shot
  WriteLevel(3, 1, 50);  // lost at the first shot
  // The condition covers both comparisons, as || binds tighter than ?:. Quitting in play and at
  // the win popup use level 2, the two lost moments use level 3.
  Open(when == "in play" || when == "at the win popup" ? 2 : 3);
  if (when == "at the win popup") {
    ShootUp();
    ASSERT_TRUE(WaitForPopup("Popups/WinPopup"));
  } else if (when != "in play") {
    ShootUp();
    ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup"));
    if (when == "at the lose popup") {
      Press("CloseButton");
      ASSERT_TRUE(WaitForPopup("Popups/LosePopup", 1));
      EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4) << "losing took the life";
    }
  }
  app.world().SendApplicationQuit();
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), GetParam().livesAfterQuit);
  app.world().SendApplicationQuit();
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), GetParam().livesAfterQuit) << "a second quit takes nothing more";
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitTest,
                         ::testing::Values(QuitCase{"in play", 4}, QuitCase{"at the win popup", 5},
                                           QuitCase{"at the out-of-shots popup", 4},
                                           QuitCase{"at the lose popup", 4}),
                         QuitCaseName);

// The record is cut off in the middle of a key, so it cannot be parsed. The next level is worked
// out from the stored stars instead: levels 1 and 2 have some, so play goes on at 3.
TEST_F(GameFlowTest, ADamagedPlayerRecordIsToldOnceAndPlayGoesOnFromWhatWasRecovered) {
  WriteLevel(1, 5, 5);
  WriteLevel(2, 5, 5);
  WriteLevel(3, 5, 5);
  Preferences::SetInt(PK::LevelStarsKey(1), 3);
  Preferences::SetInt(PK::LevelStarsKey(2), 1);
  Preferences::SetString(PK::PlayerData, R"({"coin":250,"nextLev)");
  SetGameSceneOpensNextLevel(true);
  // Built directly because the fixture's Build would replace the damaged record with an intact
  // one.
  scene = BuildGameSceneParts(app.world());
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"}) << "the goals wait for the notice";
  EXPECT_EQ(LevelNumber(), 3) << "one past the stars of the levels won, not level 1";
  // The goals popup closes by itself, the notice must not: after two more seconds it is still
  // alone on the screen.
  app.RunFor(2);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/AlertPopup"});
  EXPECT_EQ(screen().TopPopup<AlertPopup>()->text(), "Your saved progress could not be read. A copy was kept.");
  EXPECT_FALSE(screen().CanPlayerShoot()) << "not under the notice";
  Press("CloseButton");
  EXPECT_TRUE(WaitForPopup("Popups/LevelGoalsPopup", 1));
  EXPECT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3));
  // The unreadable text is kept under a key of its own, byte for byte, while the normal key now
  // holds a record that can be read.
  EXPECT_EQ(Preferences::GetString("PlayerData_damaged"), R"({"coin":250,"nextLev)");
  // The next start finds the recovered record: nothing to tell.
  DataManager::Instance->LoadPlayerData();
  EXPECT_EQ(DataManager::Instance->TakeProgressNotice(), DataManager::ProgressNotice::None);
}

// Only levels 1 and 2 exist. The stored values are one past the last level, a very large number
// and the largest 32-bit int, where adding one would overflow and searching back level by level
// would take very long.
TEST_F(GameFlowTest, ANextLevelPastTheShippedLevelsOpensTheLastOneAtOnce) {
  WriteLevel(1, 5, 5);
  WriteLevel(2, 5, 5);
  for (int stored : {3, 10000000, 2147483647}) {
    Preferences::SetString(PK::PlayerData,
                           "{\"coin\":250,\"nextLevel\":" + std::to_string(stored) + ",\"boosterList\":[3,3,3,3,3]}");
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    SetGameSceneOpensNextLevel(true);
    GameScene built = BuildGameSceneParts(app.world());
    app.Step(2);
    ASSERT_TRUE(built.screen->levelInfo()) << stored;
    EXPECT_EQ(built.screen->levelInfo()->Number, 2) << stored;
    EXPECT_EQ(Preferences::GetInt(PK::LastSelectedLevel), 2) << stored;
    // The screen is removed and a frame is run before the next round builds another one in the
    // same world.
    app.world().Destroy(built.screen->gameObject());
    app.Step();
  }
}

// A store as the game finds it at start: the values of `inner`, in the condition given.
class StoreInCondition final : public PreferencesStore {
 public:
  // Only the state is set, and it never changes afterwards: reads and writes go to the inner store
  // whatever the condition says, so a read-only case here still stores values.
  StoreInCondition(PreferencesStore& inner, StoreCondition::State state) : inner_(inner) { condition_.state = state; }
  int GetInt(std::string_view k, int d) override { return inner_.GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner_.GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override { return inner_.GetString(k, d); }
  bool SetInt(std::string_view k, int v) override { return inner_.SetInt(k, v); }
  bool SetFloat(std::string_view k, float v) override { return inner_.SetFloat(k, v); }
  bool SetString(std::string_view k, std::string_view v) override { return inner_.SetString(k, v); }
  bool HasKey(std::string_view k) override { return inner_.HasKey(k); }
  bool DeleteKey(std::string_view k) override { return inner_.DeleteKey(k); }
  bool DeleteAll() override { return inner_.DeleteAll(); }
  bool Commit(const PreferenceBatch& b) override { return inner_.Commit(b); }
  // The one call that is not passed on to the inner store.
  StoreCondition Condition() const override { return condition_; }

 private:
  // Held by reference, so the inner store must outlive this one.
  PreferencesStore& inner_;
  StoreCondition condition_;
};

// A condition of the store and the text of the alert it leads to.
struct StoreCase {
  StoreCondition::State state;
  const char* text;  // nullptr: nothing is told
};
// The state is used as an index, so this list must keep the order of the enumerators and cover
// each state in use. A state beyond the fourth would read past its end.
std::string StoreCaseName(const ::testing::TestParamInfo<StoreCase>& param) {
  static const char* const kStates[] = {"healthy", "recovered", "read_only", "memory_only"};
  return kStates[static_cast<int>(param.param.state)];
}
class StoreNoticeTest : public GameFlowTest, public ::testing::WithParamInterface<StoreCase> {};

// The store has to be in place before the scene is built, since its condition is told at the
// start. The second scene runs over the same store in the same condition, so its silence comes
// from the notice having been given already.
TEST_P(StoreNoticeTest, WhatTheStoreFoundAtStartIsToldOnceASession) {
  StoreInCondition store(prefs, GetParam().state);
  Preferences::SetStore(&store);
  WriteLevel(2, 5, 5);
  Preferences::SetString(PK::PlayerData, R"({"coin":250,"nextLevel":2,"boosterList":[3,3,3,3,3]})");
  SetGameSceneOpensNextLevel(true);
  scene = BuildGameSceneParts(app.world());
  app.RunFor(0.1);
  const bool told = GetParam().text != nullptr;
  ASSERT_EQ(screen().IsPopupOpen<AlertPopup>(), told);
  if (told) {
    // The notice is the first popup opened, so it is taken from the front of the list, whatever
    // may lie above it.
    GameObject& first = *screen().CurrentPopups.front();
    EXPECT_EQ(first.GetComponent<AlertPopup>()->text(), GetParam().text);
  }
  // The next scene of the same session tells nothing more.
  app.world().Destroy(screen().gameObject());
  app.Step();
  SetGameSceneOpensNextLevel(true);
  GameScene again = BuildGameSceneParts(app.world());
  app.RunFor(0.1);
  EXPECT_FALSE(again.screen->IsPopupOpen<AlertPopup>());
  // The wrapping store is a local of this test, so the fixture's own store is put back before it
  // goes out of scope.
  Preferences::SetStore(&prefs);
}

// Read-only and memory-only lead to the same text, as in both the player's progress is not saved.
INSTANTIATE_TEST_SUITE_P(Conditions, StoreNoticeTest,
                         ::testing::Values(StoreCase{StoreCondition::State::Healthy, nullptr},
                                           StoreCase{StoreCondition::State::Recovered, kProgressDamagedText},
                                           StoreCase{StoreCondition::State::ReadOnly, kProgressNotSavedText},
                                           StoreCase{StoreCondition::State::MemoryOnly, kProgressNotSavedText}),
                         StoreCaseName);

// Comparing the whole list checks the name and the number at once: a sound reported twice would
// make it longer.
TEST_F(GameFlowTest, EveryPlaySoundPlaysOnce) {
  WriteLevel(2, 5, 5);
  Open(2);
  SoundSystem* sound = SoundPlayer::soundSystem();
  ASSERT_NE(sound, nullptr);
  std::vector<std::string> played;
  // The name arrives as a string_view, so it is copied into a string that stays valid after the
  // call.
  Connection listening = sound->Played.Connect([&](std::string_view name) { played.emplace_back(name); });
  Preferences::SetInt(PK::SoundEnabled, 1);
  sound->SetSoundEnabled(true);
  PlayFx::PlaySound("Bubble");
  EXPECT_EQ(played, std::vector<std::string>{"Bubble"});
}

// Continuing costs nothing, while a restart with the level at stake costs one life, 5 to 4, and
// deals all five shots again.
TEST_F(GameFlowTest, PauseLocksTheShooterAndRestartCostsALife) {
  WriteLevel(2, 5, 50);
  Open(2);
  Press("PauseButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"});
  EXPECT_TRUE(screen().IsInputLocked());
  Press("ContinueButton");
  app.RunFor(0.6);
  EXPECT_TRUE(screen().CanPlayerShoot());

  ShootUp();
  app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3);
  // A shot is used up before the restart, so the later count of 5 can only come from the level
  // starting over.
  EXPECT_EQ(bubbles().NumBubblesLeft, 4);
  Press("PauseButton");
  app.RunFor(0.1);
  Press("RestartButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), (std::vector<std::string>{"Popups/PausePopup", "Popups/ConfirmationPopup"}));
  Press("YesButton");
  // The fixture's Click fails when the button cannot be found, so this also relies on the question
  // still being there, on its way out, 0.15 s after the first tap.
  Press("YesButton");  // a second tap costs nothing more
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
  EXPECT_EQ(bubbles().NumBubblesLeft, 5) << "the level starts over";
  EXPECT_TRUE(screen().CanPlayerShoot());
}

// Having one life is not enough for a restart: it would be paid for the attempt being left and
// none would remain for the next. With two lives the restart goes through and leaves one.
TEST_F(GameFlowTest, NoAttemptStartsWithoutALife) {
  // With one life the attempt in play holds it: a restart would start the next one with none.
  WriteLevel(2, 5, 50);
  Open(2);
  Preferences::SetInt(PK::NumLives, 1);
  ShootUp();
  app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3);
  Press("PauseButton");
  app.RunFor(0.1);
  Press("RestartButton");
  app.RunFor(0.1);
  EXPECT_EQ(Popups(), (std::vector<std::string>{"Popups/PausePopup", "Popups/BuyLivesPopup"}));
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 1) << "nothing charged";
  EXPECT_EQ(bubbles().NumBubblesLeft, 4) << "the level goes on as it was";
  // Called directly, without the popups, so the rule is also checked where the level is actually
  // restarted.
  EXPECT_FALSE(screen().RestartLevel()) << "the screen itself refuses too";
  EXPECT_FALSE(screen().PlayNextLevel());

  // With two, the restart pays for the attempt and the new one starts on the other.
  screen().CloseCurrentPopup();
  Preferences::SetInt(PK::NumLives, 2);
  app.RunFor(0.6);
  Press("RestartButton");
  app.RunFor(0.1);
  Press("YesButton");
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 1);
  EXPECT_EQ(bubbles().NumBubblesLeft, 5);
}

// A level tried from the editor costs no life: at 0 lives its restart is still asked, the
// question does not speak of a life, and the answer takes none.
TEST_F(GameFlowTest, APracticeNeedsNoLifeAndItsQuestionsSayNoneIsLost) {
  // Requested before the scene is built. The scene then plays this text, although the player
  // record names level 2 as the next level and a file for it exists.
  GameScreen::RequestPractice(
      R"({"number": 1, "columns": 10, "shots": 5, "stars": [50, 100, 150], "background": "pond", "colors": ["Red"],)"
      R"( "boosters": [], "goals": ["50 Red"], "rows": ["R R R R R R R R R R", " . . . . . . . . ."]})",
      "Home");
  WriteLevel(2, 5, 50);
  Open(2);
  ASSERT_TRUE(screen().IsPractice());
  Preferences::SetInt(PK::NumLives, 0);
  // Nothing is at stake in a practice, and that is why the restart below is allowed at 0 lives,
  // where a normal level would offer lives instead.
  EXPECT_FALSE(screen().LevelAtStake());
  Press("PauseButton");
  app.RunFor(0.1);
  Press("RestartButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), (std::vector<std::string>{"Popups/PausePopup", "Popups/ConfirmationPopup"}));
  EXPECT_EQ(screen().TopPopup<ConfirmationPopup>()->secondary(), "");
  Press("YesButton");
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty()) << "restarted";
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 0);
}

// The lives are set to 0 after the start, as if the last one had gone during the attempt. The loss
// must not take the count below zero, and the popup must not claim that a life was taken.
TEST_F(GameFlowTest, TheLosePopupShowsNoLostLifeWhenNoneWasLeftToTake) {
  WriteLevel(3, 1, 50);
  Open(3);
  Preferences::SetInt(PK::NumLives, 0);
  ShootUp();
  ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup"));
  Press("CloseButton");
  ASSERT_TRUE(WaitForPopup("Popups/LosePopup", 1));
  EXPECT_FALSE(screen().TopPopup<LosePopup>()->lifeLost->activeSelf());
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 0);
}

// Follows one bubble of the field through the switch. The settings popup lies over the pause
// popup, so both the field and the popup underneath have to take up the changes while they are
// open.
TEST_F(GameFlowTest, ThePausePopupOpensTheSettingsAndTheColourBlindSwitchShowsAtOnce) {
  WriteLevel(2, 5, 50);
  Open(2);
  auto* bubble = app.world().FindComponent<ColorBubble>();
  ASSERT_TRUE(bubble);
  // The sprite sits on the bubble's first child and not on the bubble object itself.
  SpriteRenderer* visual = bubble->gameObject().transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
  const TexturePtr plain = visual->sprite.texture;
  Press("PauseButton");
  app.RunFor(0.1);
  Press("SettingsButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), (std::vector<std::string>{"Popups/PausePopup", "Popups/SettingsPopup"}));
  app.Step(4);
  EXPECT_FALSE(Find(*screen().CurrentPopups.back(), "ResetProgressButton")) << "no reset in a level";
  // Setting the slider is all it takes: the preference is written and the sprites already in the
  // field are exchanged, with no frame run in between.
  screen().TopPopup<SettingsPopup>()->colorBlindSlider->SetValue(1);
  EXPECT_EQ(Preferences::GetInt(PK::ColorBlindEnabled), 1);
  EXPECT_NE(visual->sprite.texture, plain) << "the field shows the symbols without a restart";
  EXPECT_EQ(visual->sprite.texture, BubbleTemplates::ColorSprite(bubble->Type).texture);
  screen().TopPopup<SettingsPopup>()->musicSlider->SetValue(0);
  Press("CloseButton");
  app.RunFor(0.6);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"});
  // The music was switched off in the settings while this popup was open underneath, so its icon
  // has to be brought up to date when it is on top again.
  auto* music = Find(*screen().CurrentPopups.back(), "MusicButton")->GetComponent<IconToggle>();
  EXPECT_FALSE(music->isEnabled()) << "the pause popup's switch follows the settings";
  // Switching the marks off again must give the bubble the very texture it started with, not just
  // a similar one.
  BubbleTemplates::SetColourMarksShown(false);
  EXPECT_EQ(visual->sprite.texture, plain);
}

// Escape goes back one step at a time: from the level to the pause popup, from the pause popup to
// the level, from the question to the pause popup. Enter works only where a popup has a main
// button.
TEST_F(GameFlowTest, EscapePausesClosesTheTopPopupAndEnterActsAsItsMainButton) {
  WriteLevel(2, 5, 50);
  Open(2);
  // Queues the key and runs 0.2 s, enough for a frame to take it and for a button's 0.1 s delay to
  // pass.
  auto key = [&](Key k) {
    app.world().input.QueueKey(k);
    app.RunFor(0.2);
  };
  key(Key::Accept);
  EXPECT_TRUE(Popups().empty()) << "Enter in play does nothing";
  key(Key::Back);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"}) << "Escape pauses";
  key(Key::Back);
  app.RunFor(0.5);
  EXPECT_TRUE(Popups().empty()) << "and continues";
  EXPECT_TRUE(screen().CanPlayerShoot());

  key(Key::Back);
  app.RunFor(0.5);
  Press("RestartButton");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), (std::vector<std::string>{"Popups/PausePopup", "Popups/ConfirmationPopup"}));
  key(Key::Back);
  app.RunFor(0.5);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"}) << "Escape says no";
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 5);
  Press("RestartButton");
  app.RunFor(0.1);
  // Both keys are queued before a frame runs, so they arrive together. If each were taken as a
  // yes, the restart could be charged twice; 5 lives must become 4.
  app.world().input.QueueKey(Key::Accept);
  app.world().input.QueueKey(Key::Accept);  // twice in one frame: once
  app.RunFor(0.8);
  EXPECT_TRUE(Popups().empty()) << "Enter says yes";
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
}

// The login's overlay covers the level and its popups: Escape and Enter are its own while it is
// up (its close or Cancel, its main button), and the level underneath is neither paused nor left.
TEST_F(GameFlowTest, WhileTheLoginOverlayIsUpTheKeysAreItsOwn) {
  WriteLevel(2, 5, 50);
  Open(2);
  FacebookManager* login = FacebookManager::Instance;
  ASSERT_TRUE(login);
  auto* views = app.world().FindComponent<FacebookViews>();
  ASSERT_TRUE(views);
  // Runs a little longer than the click delay, so a key meant for a button has taken effect before
  // the checks.
  auto key = [&](Key k) {
    app.world().input.QueueKey(k);
    app.RunFor(0.3);
  };
  // The overlay belongs to the login and is not in the screen's list of popups, so an empty list
  // says nothing about whether it is up. That is asked of the login's own handler.
  login->facebookUIHandler.ActiveFacebookLoginPopup();
  app.Step();
  ASSERT_TRUE(views->view());
  key(Key::Back);
  EXPECT_EQ(login->facebookUIHandler.Shown(), FacebookView::None) << "Escape closes the overlay";
  EXPECT_TRUE(Popups().empty()) << "and does not pause the level underneath";
  login->facebookUIHandler.ActiveFacebookLoginPopup();
  app.Step();
  key(Key::Accept);
  EXPECT_EQ(login->facebookUIHandler.Shown(), FacebookView::None) << "Enter presses its OK";
  EXPECT_TRUE(Popups().empty());
  key(Key::Back);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"}) << "with the overlay gone the keys are the level's again";
}

// The choice made before the level is taken over in two steps: the stored request is removed as
// the scene is set up, but the stock goes down from 3 to 2 only when the level starts.
TEST_F(GameFlowTest, BoostersChosenBeforeTheLevelLeaveTheStockAsItStartsAndArmTheFirstShot) {
  WriteLevel(2, 5, 50, "[50, 100, 150]", "[\"SuperAim\", \"ColorBomb\"]");
  Preferences::SetString(PK::PlayerData, R"({"coin":250,"nextLevel":2,"boosterList":[3,3,3,3,3]})");
  if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
  // One bit for each booster, at the position of its button in the bar: bits 0 and 4 give 1 + 16 =
  // 17.
  Preferences::SetInt(PK::StartBoosters, 1 << 0 | 1 << 4);  // super aim and a colour bomb
  SetGameSceneOpensNextLevel(true);
  scene = BuildGameSceneParts(app.world());
  app.Step(3);
  EXPECT_FALSE(Preferences::HasKey(PK::StartBoosters)) << "taken by this scene";
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb), 3) << "not before the start";
  ASSERT_TRUE(app.RunUntil([&] { return screen().CanPlayerShoot(); }, 3));
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::SuperAim), 2);
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb), 2);
  EXPECT_TRUE(scene.play.shooter->IsSuperAimEnabled());
  EXPECT_TRUE(bubbles().IsSpecialBubbleActive) << "the first shot is the colour bomb";
  EXPECT_EQ(scene.boosters->buttons[4]->amountText->text, "2") << "the bar shows the stock";
}

// The request is still removed, so it cannot carry over to a later level, but as no level ever
// starts the three colour bombs stay in the stock.
TEST_F(GameFlowTest, BoostersChosenForALevelThatCannotStartStayInTheStock) {
  // No level file at all: nothing can start.
  Preferences::SetString(PK::PlayerData, R"({"coin":250,"nextLevel":2,"boosterList":[3,3,3,3,3]})");
  if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
  Preferences::SetInt(PK::StartBoosters, 1 << 4);
  SetGameSceneOpensNextLevel(true);
  scene = BuildGameSceneParts(app.world());
  // As long as the whole start sequence is given elsewhere in these tests, so a late charge would
  // show.
  app.RunFor(3);
  EXPECT_FALSE(Preferences::HasKey(PK::StartBoosters));
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb), 3);
}

// Takes one booster through its whole round: stock 1 is used, stock 0 turns the tap into an offer,
// and the purchase fills the stock again.
TEST_F(GameFlowTest, BoosterBarUsesTheStockThenSellsMore) {
  WriteLevel(2, 5, 50, "[50, 100, 150]", "[\"SuperAim\", \"RainbowBubble\"]");
  Preferences::SetInt(PK::NumCoins, 250);
  Open(2);
  for (auto type : {PurchasableBoosterBubbleType::SuperAim, PurchasableBoosterBubbleType::RainbowBubble}) {
    // Sets the stock to 1 and does not add to it: the record written by Open holds 3 of each.
    DataManager::Instance->UpdateBoosterValue(type, 1);
  }
  // The bar was filled when the level opened with a stock of 3, so it is set up again to show the
  // new numbers.
  scene.boosters->Initialize(*screen().GameConfig, *screen().levelInfo());
  InGameBoosterButton& aim = *scene.boosters->buttons[0];
  InGameBoosterButton& rainbow = *scene.boosters->buttons[1];
  EXPECT_FALSE(scene.boosters->buttons[2]->isAvailable) << "not offered in this level";
  EXPECT_TRUE(scene.boosters->buttons[2]->lockedBackgroundImage->activeSelf());

  // Stock 1: a tap applies the booster and leaves the + badge.
  Press("BoosterSuperAim");
  EXPECT_TRUE(scene.play.shooter->IsSuperAimEnabled());
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::SuperAim), 0);
  EXPECT_TRUE(aim.moreImage->activeSelf());
  EXPECT_FALSE(aim.amountImage->activeSelf());
  Press("BoosterRainbowBubble");
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::RainbowBubble), 0);
  EXPECT_TRUE(Popups().empty());

  // Stock 0: the next tap offers the booster for coins. Three cost 3 x 30 - 10.
  app.RunFor(0.5);
  Press("BoosterRainbowBubble");
  app.RunFor(0.1);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/BuyBoostersPopup"});
  EXPECT_TRUE(screen().TopCanvas->activeSelf()) << "the coin balance shows over the dark panel";
  Press("BuyThreeButton");
  // The first Press has run 0.15 s, so the purchase is done and the popup is only closing. A
  // second one would take another 30 coins, but 250 - 80 must leave 170.
  Press("BuyOneButton");  // a second button of the same popup does nothing
  app.RunFor(0.6);
  EXPECT_TRUE(Popups().empty());
  EXPECT_FALSE(screen().TopCanvas->activeSelf());
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 170);
  EXPECT_EQ(DataManager::Instance->playerData().coin, 170) << "the record's coin follows the balance";
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::RainbowBubble), 3);
  EXPECT_EQ(rainbow.amountText->text, "3");
  EXPECT_TRUE(rainbow.amountImage->activeSelf());
}

// The state is checked before the tap as well, so finding "Pressed" afterwards is due to the tap.
TEST_F(GameFlowTest, ATapOnTheSwapIconPlaysItsPressAnimation) {
  WriteLevel(2, 5, 50);
  Open(2);
  GameObject* icon = Find(*screen().Canvas, "SwapBubblesIcon");
  ASSERT_TRUE(icon);
  auto* animator = icon->GetComponent<UiAnimator>();
  ASSERT_TRUE(animator);
  ASSERT_NE(animator->currentState(), "Pressed");
  // A tap is given in screen coordinates, so the icon's place on the canvas is turned into a world
  // point and then through the play camera into a screen point.
  Vec2 world = CanvasUtils::CanvasToWorldPoint(RectTransform::Of(*icon));
  Vec3 at = scene.play.camera->WorldToScreenPoint(Vec3(world.x, world.y, 0));
  app.RunFor(1.0);  // the goals popup's panel fades out over the icon first
  app.Tap({at.x, at.y});
  EXPECT_EQ(animator->currentState(), "Pressed");
}

// A press aims from where it lands, but one on the pause button over the field is the button's
// tap only: the level pauses and no bubble flies.
TEST_F(GameFlowTest, ATapOnThePauseButtonPausesAndFiresNothing) {
  WriteLevel(2, 5, 50);
  Open(2);
  GameObject* pause = Find(*screen().Canvas, "PauseButton");
  ASSERT_TRUE(pause);
  Vec2 world = CanvasUtils::CanvasToWorldPoint(RectTransform::Of(*pause));
  Vec3 at = scene.play.camera->WorldToScreenPoint(Vec3(world.x, world.y, 0));
  // The same wait as for the swap icon: the panel of the goals popup must have faded out, or it
  // would take the tap.
  app.RunFor(1.0);
  const int shots = bubbles().NumBubblesLeft;
  app.Tap({at.x, at.y});
  app.RunFor(0.5);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/PausePopup"});
  EXPECT_EQ(bubbles().NumBubblesLeft, shots) << "no shot";
}

// The rainbow bubble is used, 1 to 0, then given back, 0 to 1. The colour bomb is on offer in the
// same level to show that the other buttons ignore the event.
TEST_F(GameFlowTest, ABoosterThePlayFieldGivesBackReturnsToItsButtonsStock) {
  WriteLevel(2, 5, 50, "[50, 100, 150]", "[\"RainbowBubble\", \"ColorBomb\"]");
  Open(2);
  DataManager::Instance->UpdateBoosterValue(PurchasableBoosterBubbleType::RainbowBubble, 1);
  scene.boosters->Initialize(*screen().GameConfig, *screen().levelInfo());
  Press("BoosterRainbowBubble");
  ASSERT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::RainbowBubble), 0);
  const int bombs = DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb);
  // Raises the play field's event directly, so the button's answer is checked without a situation
  // in which the field refuses a booster.
  screen().Field->BoosterReturned.Emit(PurchasableBoosterBubbleType::RainbowBubble);
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::RainbowBubble), 1);
  InGameBoosterButton& rainbow = *scene.boosters->buttons[1];
  EXPECT_EQ(rainbow.amountText->text, "1");
  EXPECT_TRUE(rainbow.amountImage->activeSelf());
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::ColorBomb), bombs)
      << "only the button of the kind given back";
}

// 29 coins are one short of the price of one booster. The shop takes the place of the offer, and
// closing it without buying brings the offer back with coins and stock unchanged.
TEST_F(GameFlowTest, BoosterOfferComesBackAfterTheShopWhenCoinsAreShort) {
  WriteLevel(2, 5, 50, "[50, 100, 150]", "[\"RainbowBubble\"]");
  Open(2);
  // With an empty stock the tap below offers the booster for sale instead of using one.
  DataManager::Instance->UpdateBoosterValue(PurchasableBoosterBubbleType::RainbowBubble, 0);
  Preferences::SetInt(PK::NumCoins, 29);
  Press("BoosterRainbowBubble");
  app.RunFor(0.1);
  Press("BuyOneButton");
  app.RunFor(0.2);
  ASSERT_EQ(Popups(), std::vector<std::string>{"Popups/BuyCoinsPopup"});
  EXPECT_EQ(Preferences::GetInt(PK::NumCoins), 29) << "nothing is spent";
  Press("CloseButton");
  app.RunFor(0.2);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/BuyBoostersPopup"});
  EXPECT_EQ(DataManager::Instance->GetBoosterValue(PurchasableBoosterBubbleType::RainbowBubble), 0);
}

}  // namespace
}  // namespace bg::test
