// Advertisements in the game: the continue video, the reward numbers, a network that fails or
// reports twice, and the daily ad reward popup across a day. The test network's load delay and
// countdown follow the test's wall clock.
#include "game_flow_fixture.h"

#include "economy/daily_ad_reward.h"
#include "economy/reward_system.h"
#include "ui/ads_popup.h"
#include "ui/alert_popup.h"

namespace bg::test {
namespace {

// Plays rewarded videos through the game's ad manager against a test network and checks what each
// one leaves behind in coins, lives and shots. A video runs in a fixed order: it must be loaded,
// it is given a reward number, it is shown, it is watched or cut short, and it is closed. The
// helpers then run a frame and load the next video, so a test can play several in a row. The daily
// popup tests build on the same helpers, but start the video from a slot's button.
class AdsFlowTest : public GameFlowTest {
 protected:
  AdManager& ads() { return *AdManager::Instance(); }
  // Shows the loaded rewarded video for `number` and ends it: watched to the end, or closed
  // before its reward.
  void WatchVideo(int number, bool toTheEnd) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the numbers checked
    // after it would then be those of a video that never ran.
    ASSERT_TRUE(AdManager::RewardedAdLoaded());
    ads().SetRewardNumber(number);
    ads().ShowVideoAd();
    EndVideo(toTheEnd);
  }
  // Needs a rewarded video already on show, whether a popup's button or WatchVideo started it.
  // Where a test depends on it, the call is wrapped in ASSERT_NO_FATAL_FAILURE so that a missing
  // video stops the test there.
  void EndVideo(bool toTheEnd) {
    TestAdShowing* shown = Ads().showing();
    ASSERT_TRUE(shown && shown->kind() == AdKind::Rewarded);
    if (toTheEnd) WatchAdToTheEnd();
    // Watching to the end leaves the ad on show, so both paths close it here; the only difference
    // between them is whether the reward came first.
    Ads().showing()->Close();
    app.Step();
    LetAdsLoad();  // the next video
  }
  // Ends a level with its single shot fired and its goal of 50 unmet, which brings up the continue
  // offer. `fill` is set before the ads are given time to load, so with false the offer appears
  // with no video behind it.
  void OutOfShots(bool fill = true) {
    WriteLevel(4, /*shots=*/1, /*goal=*/50);
    Open(4);
    Ads().settings.fill = fill;
    LetAdsLoad();
    ShootUp();
    ASSERT_TRUE(WaitForPopup("Popups/OutOfBubblesPopup", 4));
  }
};

// The button has already started the video, so only its end is played here. Lives stay at 5
// because the continued run is not a loss; the second video, cut short, costs one and leaves 4.
TEST_F(AdsFlowTest, TheContinueVideoWatchedGivesThreeShotsClosedEarlyLosesTheLevel) {
  OutOfShots();
  Press("WatchAdButton");
  ASSERT_NO_FATAL_FAILURE(EndVideo(/*toTheEnd=*/true));
  app.RunFor(0.6);
  EXPECT_EQ(bubbles().NumBubblesLeft, 3);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 5);

  // A second continue video in the same run, closed before its reward.
  WatchVideo(2, /*toTheEnd=*/false);
  EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/LosePopup"});
  EXPECT_EQ(Preferences::GetInt(PK::NumLives), 4);
  EXPECT_EQ(bubbles().NumBubblesLeft, 3) << "no shots for an unwatched video";
}

TEST_F(AdsFlowTest, EachRewardNumberGrantsItsPrizeOnlyWhenWatchedToTheEnd) {
  WriteLevel(3, 5, 50);
  Open(3);
  LetAdsLoad();
  // Three lives leave room below the full five, so a granted life shows up as a difference.
  Preferences::SetInt(PK::NumLives, 3);
  struct Case {
    int number;
    bool toTheEnd;
    int coins, lives;
  };
  // Each row holds the change expected from one video, not a total. Over the whole table the coins
  // rise by 25 + 25 = 50 and the lives go from 3 to 4; number 7 pays nothing even when watched.
  const Case cases[] = {
      {1, true, 25, 0}, {1, false, 0, 0}, {3, true, 0, 1}, {5, true, 25, 0} /* slot 0 */, {7, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "number " << c.number << (c.toTheEnd ? " watched" : " closed early"));
    const int coins = CoinsSystem::Balance(), lives = Preferences::GetInt(PK::NumLives);
    // Number 5 pays by the slot chosen in the daily popup, which is not open here, so the slot is
    // set by hand.
    if (RewardSystem::Instance) RewardSystem::Instance->adRewardPopupIndex = 0;
    WatchVideo(c.number, c.toTheEnd);
    EXPECT_EQ(CoinsSystem::Balance() - coins, c.coins);
    EXPECT_EQ(Preferences::GetInt(PK::NumLives) - lives, c.lives);
  }
}

TEST_F(AdsFlowTest, APlayerLeavingTheTestAdHalfWayEarnsNothing) {
  WriteLevel(3, 5, 50);
  Open(3);
  LetAdsLoad();
  Ads().settings.earlyClose = true;
  const int coins = CoinsSystem::Balance();
  ads().SetRewardNumber(1);
  ads().ShowVideoAd();
  // The extra hundredth of a second carries the clock just past the half-way point where the ad
  // closes itself.
  clock.AdvanceSeconds(Ads().settings.durationSeconds / 2 + 0.01);
  app.Step();
  EXPECT_EQ(Ads().showing(), nullptr) << "closed by itself half-way";
  // Nothing is on show by now, so playing on to the end must not bring a late reward.
  WatchAdToTheEnd();
  EXPECT_EQ(CoinsSystem::Balance(), coins);
  LetAdsLoad();
  EXPECT_TRUE(AdManager::RewardedAdLoaded()) << "the next video";
}

TEST_F(AdsFlowTest, ANetworkReportingTwiceOrLateGrantsOnce) {
  WriteLevel(3, 5, 50);
  Open(3);
  LetAdsLoad();
  const int coins = CoinsSystem::Balance();
  ads().SetRewardNumber(1);
  ads().ShowVideoAd();
  AdObject* video = ads().rewardedAd.get();
  WatchAdToTheEnd();
  video->RewardEarned.Emit();  // the network says it again
  Ads().showing()->Close();
  app.Step();
  video->RewardEarned.Emit();  // and once more after the close
  video->Closed.Emit();
  // The reward is signalled once by the watching and twice by hand, and the close comes twice; the
  // balance still rises by 25, not 75.
  EXPECT_EQ(CoinsSystem::Balance() - coins, 25);
}

TEST_F(AdsFlowTest, AfterAFailedVideoLoadEveryOfferAlertsAndNoLoadIsRetried) {
  OutOfShots(/*fill=*/false);
  const int loads = Ads().loadsRequested();
  clock.AdvanceSeconds(120);
  app.Step();
  EXPECT_FALSE(AdManager::RewardedAdLoaded());
  EXPECT_LE(Ads().loadsRequested() - loads, 1) << "only the paced interstitial retry";
  Press("WatchAdButton");
  app.RunFor(0.1);
  ASSERT_FALSE(Popups().empty());
  EXPECT_EQ(Popups().front(), "Popups/AlertPopup");
  EXPECT_EQ(screen().TopPopup<AlertPopup>()->text(), "Ad could not Load.\nPlease try again later.");
  EXPECT_EQ(Ads().showing(), nullptr);
}

TEST_F(AdsFlowTest, AFailedInterstitialIsTriedAgainAfterAPauseNotAtOnce) {
  WriteLevel(3, 5, 50);
  Open(3);
  Ads().settings.fill = false;
  LetAdsLoad();  // both loads fail
  const int loads = Ads().loadsRequested();
  // Stops five seconds short of the retry, then the next advance of six lands one second past it.
  // Both loads failed, yet the count rises by one, so only the interstitial is asked for again.
  clock.AdvanceSeconds(ads().interstitialRetrySeconds - 5);
  app.Step(3);
  EXPECT_EQ(Ads().loadsRequested(), loads);
  clock.AdvanceSeconds(6);
  app.Step();
  EXPECT_EQ(Ads().loadsRequested(), loads + 1);
  Ads().settings.fill = true;
  LetAdsLoad();
  EXPECT_TRUE(ads().interstitial->IsLoaded());
}

// The daily ad reward popup, opened over the game screen (its alerts go nowhere there).
class DailyAdsTest : public AdsFlowTest {
 protected:
  void SetUp() override {
    AdsFlowTest::SetUp();
    // Eight in the evening leaves four hours to midnight. The time is set before the scene opens,
    // so the ads and the popup work from the same day.
    clock.SetUtcNow(*DateTime::FromParts(2024, 3, 5, 20, 0, 0, DateTimeKind::Utc));
    WriteLevel(3, 5, 50);
    Open(3);
    LetAdsLoad();
  }
  // The reference holds only while this popup is open; after closing it, a test has to call this
  // again.
  AdsPopup& OpenAdsPopup() {
    screen().OpenPopup("Popups/AdsPopup");
    app.RunFor(0.1);
    return *screen().TopPopup<AdsPopup>();
  }
  // Which slots show as open (o), collected (c) and locked (l).
  std::string Slots(AdsPopup& popup) {
    std::string s;
    for (auto& r : popup.rewardList) {
      // Collected is tested first, so a slot marked both collected and locked reads as 'c'.
      s += r->isCollected ? 'c' : r->isLocked ? 'l' : 'o';
    }
    return s;
  }
  // The default of -1 tells a count that was never stored from a stored zero.
  int Count() { return Preferences::GetInt(PK::CollectedRewardCount, -1); }
};

// Only the first press may start a video: one reward is paid, the count becomes 1, and the next
// slot opens while the last two stay locked.
TEST_F(DailyAdsTest, ASlotPressedTwiceBeforeItsRewardIsCollectedOnce) {
  AdsPopup& popup = OpenAdsPopup();
  EXPECT_EQ(Slots(popup), "olll");
  const int coins = CoinsSystem::Balance();
  popup.WatchAdButtonClicked(0);
  popup.WatchAdButtonClicked(0);
  ASSERT_NO_FATAL_FAILURE(EndVideo(true));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(CoinsSystem::Balance() - coins, 25);
  EXPECT_EQ(Slots(popup), "coll");
}

TEST_F(DailyAdsTest, TheLastSlotStartsTheCountdownToMidnightAndALaterDayStartsAgain) {
  AdsPopup& popup = OpenAdsPopup();
  // The slots are taken in order because each opens only when the one before it has been
  // collected.
  for (int i = 0; i < 4; ++i) {
    popup.WatchAdButtonClicked(i);
    ASSERT_NO_FATAL_FAILURE(EndVideo(true));
  }
  EXPECT_EQ(Slots(popup), "cccc");
  EXPECT_EQ(Count(), 4);
  const DateTime midnight = *DateTime::FromParts(2024, 3, 6, 0, 0, 0, DateTimeKind::Local);
  EXPECT_EQ(FromStoredForm(Preferences::GetString(PK::NextDailyReward, "")), midnight);
  app.Step();
  // The clock moves only when a test advances it, so the wait worked out here matches the one the
  // popup has just written.
  const TimeSpan left = midnight - clock.Now();
  EXPECT_EQ(popup.timerText->text, DailyAdReward::ComeBackText(left));
  EXPECT_EQ(popup.timerText->text.substr(0, 15), "Come back in 03") << popup.timerText->text;

  // Still the same day: the row stays collected.
  popup.Close();
  app.RunFor(0.6);
  EXPECT_EQ(Slots(OpenAdsPopup()), "cccc");
  screen().TopPopup<AdsPopup>()->Close();
  app.RunFor(0.6);

  // Past midnight, before anyone saw the countdown end.
  clock.AdvanceSeconds(left.TotalSeconds() + 1);
  AdsPopup& later = OpenAdsPopup();
  EXPECT_EQ(Slots(later), "olll");
  EXPECT_EQ(Count(), 0);
}

// Open past midnight: the row starts again before another video is offered, each slot pays
// once, and while a reward waits the timer never says to come back.
TEST_F(DailyAdsTest, PastMidnightTheRowStartsAgainBeforeAnotherVideoAndEachSlotPaysOnce) {
  clock.SetUtcNow(*DateTime::FromParts(2024, 3, 5, 23, 59, 0, DateTimeKind::Utc));
  AdsPopup& popup = OpenAdsPopup();
  EXPECT_EQ(popup.timerText->text, AdsPopup::kRewardReadyText);
  const int coins = CoinsSystem::Balance();
  popup.WatchAdButtonClicked(0);
  ASSERT_NO_FATAL_FAILURE(EndVideo(true));
  EXPECT_EQ(Slots(popup), "coll");
  EXPECT_EQ(popup.timerText->text, AdsPopup::kRewardReadyText);

  clock.AdvanceSeconds(120);
  popup.WatchAdButtonClicked(1);  // a tap before the popup saw the new day
  EXPECT_EQ(Ads().showing(), nullptr) << "no video for yesterday's row";
  EXPECT_EQ(Slots(popup), "olll");
  for (int slot : {0, 1}) {
    popup.WatchAdButtonClicked(slot);
    ASSERT_NO_FATAL_FAILURE(EndVideo(true));
  }
  popup.WatchAdButtonClicked(1);  // again: the slot is collected
  EXPECT_EQ(Ads().showing(), nullptr) << "no video for a slot that is not the open one";
  EXPECT_EQ(CoinsSystem::Balance() - coins, 25 + 25 + 30);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Slots(popup), "ccol");

  // Left open over the next midnight, the popup shows the new day by itself.
  clock.SetUtcNow(*DateTime::FromParts(2024, 3, 7, 0, 0, 5, DateTimeKind::Utc));
  app.Step();
  EXPECT_EQ(Slots(popup), "olll");
}

TEST_F(DailyAdsTest, TheCountdownTextAndAPartDay) {
  // A wait already over reads as zero, and hours run on past a day: 10862 seconds give 03:01:02,
  // and 25 hours give 25, not 01.
  const std::pair<double, const char*> waits[] = {
      {0, "Come back in 00:00:00"}, {-5, "Come back in 00:00:00"}, {1, "Come back in 00:00:01"},
      {3 * 3600 + 62, "Come back in 03:01:02"}, {25 * 3600, "Come back in 25:00:00"},
  };
  for (auto [seconds, text] : waits) EXPECT_EQ(DailyAdReward::ComeBackText(TimeSpan::FromSeconds(seconds)), text);
  EXPECT_EQ(DailyAdReward::ComeBackText(std::nullopt), "Come back in 00:00:00");

  // Two rewards collected earlier today are stored before the popup opens, so it must pick up the
  // row at the third slot.
  Preferences::SetString(PK::LastDailyCoinCollect, ToStoredForm(clock.Now().Date()));
  Preferences::SetInt(PK::CollectedRewardCount, 2);
  EXPECT_EQ(Slots(OpenAdsPopup()), "ccol");
}

}  // namespace
}  // namespace bg::test
