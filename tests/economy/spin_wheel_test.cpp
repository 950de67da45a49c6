// The wheel's draw, its free-spin timer and its prize, on an empty store with a player record
// and a clock that moves only when told to.

#include <cmath>
#include <string>

#include "economy/booster_stock.h"
#include "economy/spin_wheel.h"
#include "prize_fixture.h"
#include "level/preference_keys.h"

namespace bg::test {
namespace {

namespace PK = PreferenceKeys;
using B = PurchasableBoosterBubbleType;

// Sets only the probabilities, by segment index, and leaves the other fields of each reward at
// their defaults.
SpinRewardVeriation Weights(std::array<int, kSpinSegments> w) {
  SpinRewardVeriation v;
  for (size_t i = 0; i < w.size(); ++i) v.spinRewards[i].rewardProbability = w[i];
  return v;
}

TEST(SpinWheelPick, InclusiveBoundsGoToTheHigherSegment) {
  // The running sums are 10, 20 and so on to 70, then 100. A draw equal to a sum belongs to the
  // segment that starts there, so 9 stays in segment 0 while 10 goes to segment 1. The angle is
  // seven full turns, 2520 degrees, plus 45 per segment: segment 6 gives 2520 + 270 = 2790.
  const SpinRewardVeriation weights = Weights({10, 10, 10, 10, 10, 10, 10, 30});
  struct Case {
    int r, segment;
    float angle;
  };
  for (const Case& c : {Case{0, 0, 2520}, Case{9, 0, 2520}, Case{10, 1, 2565}, Case{69, 6, 2790},
                        Case{70, 7, 2835}, Case{99, 7, 2835}}) {
    // No case expects -1, so a pick that leaves its outputs alone fails here.
    int number = -1;
    float angle = -1;
    PickSpinSegment(weights, c.r, number, angle);
    EXPECT_EQ(number, c.segment) << "r = " << c.r;
    EXPECT_FLOAT_EQ(angle, c.angle) << "r = " << c.r;
  }
  // Segment 3 stops 135 degrees past seven full turns.
  EXPECT_FLOAT_EQ(SpinAngleFor(3), 2655);
  EXPECT_FLOAT_EQ(std::fmod(SpinAngleFor(3), 360.f), 135);
}

TEST(SpinWheelPick, ADrawPastShortWeightsKeepsThePreviousPrize) {
  // The sums end at 80, so a draw of 90 falls in no segment. The outputs go in holding segment 5
  // and must come out untouched.
  const SpinRewardVeriation weights = Weights({10, 10, 10, 10, 10, 10, 10, 10});  // 80
  int number = 5;
  float angle = SpinAngleFor(5);
  PickSpinSegment(weights, 90, number, angle);
  EXPECT_EQ(number, 5);
  EXPECT_FLOAT_EQ(angle, SpinAngleFor(5));
  // A weight of 0 never wins except on its boundary with the next.
  PickSpinSegment(Weights({0, 50, 0, 0, 0, 0, 0, 50}), 0, number, angle);
  // Segment 0 has no width and segment 1 starts at the same 0, so the boundary rule hands this
  // draw to segment 1.
  EXPECT_EQ(number, 1);
}

TEST(SpinWheelPick, CurveRunsFromNothingToTheFullAngle) {
  EXPECT_FLOAT_EQ(SpinCurve(0), 0);
  EXPECT_FLOAT_EQ(SpinCurve(1), 1);
  EXPECT_FLOAT_EQ(SpinCurve(1.5f), 1);  // the factor is clamped
  float last = 0;
  // A hundred even steps check that the curve does not turn back. Equal neighbours pass, so it may
  // be flat in places.
  for (int i = 1; i <= 100; ++i) {
    const float v = SpinCurve(static_cast<float>(i) / 100);
    EXPECT_GE(v, last);
    last = v;
  }
}

TEST(SpinWheelContentFile, ShippedSetsAreSoundAndBrokenOnesAreNamed) {
  const SpinWheelContent shipped = LoadSpinWheelContent();
  ASSERT_GE(shipped.veriations.size(), kMinSpinVeriations);
  for (const SpinRewardVeriation& v : shipped.veriations) {
    int sum = 0;
    for (const SpinReward& s : v.spinRewards) sum += s.rewardProbability;
    EXPECT_EQ(sum, 100);
  }

  // Builds the JSON of one set whose segments share a single weight, so set(10) adds up to 8 * 10
  // = 80.
  auto set = [](int weight) {
    std::string segments;
    for (int i = 0; i < kSpinSegments; ++i) {
      segments += std::string(i ? "," : "") + R"({"rewardSprite":"coins","rewardAmount":5,"isBooster":false,)" +
                  R"("rewardProbability":)" + std::to_string(weight) + "}";
    }
    return R"({"spinRewards":[)" + segments + "]}";
  };
  // Three sets make the indexes 0 to 2 valid: 1 is accepted here, and 3 in the table below is the
  // first past the end.
  const std::string three = set(10) + "," + set(10) + "," + set(10);
  SpinWheelContent out;
  std::string error, warning;
  ASSERT_TRUE(ParseSpinWheelContent(R"({"currentVeriation":1,"speed":4,"veriations":[)" + three + "]}", out, error,
                                    warning))
      << error;
  EXPECT_EQ(out.currentVeriation, 1);
  // Weights that miss 100 give a warning and not an error; the parse above still succeeded.
  EXPECT_NE(warning.find("veriations[0]: the weights add up to 80, not 100"), std::string::npos) << warning;

  struct Bad {
    std::string text, field;
  };
  // Each entry breaks one rule and keeps to the others, so the error must name that entry's field.
  // The set of -1 weights is wrong in all its segments, and the first of them is the one looked
  // for.
  for (const Bad& b : {Bad{"[]", "(file)"},
                       Bad{R"({"currentVeriation":0,"speed":4,"veriations":[)" + set(10) + "]}", "veriations"},
                       Bad{R"({"currentVeriation":3,"speed":4,"veriations":[)" + three + "]}", "currentVeriation"},
                       Bad{R"({"currentVeriation":0,"speed":0,"veriations":[)" + three + "]}", "speed"},
                       Bad{R"({"currentVeriation":0,"speed":4,"veriations":[)" + set(-1) + "," + set(10) + "," +
                               set(10) + "]}",
                           "veriations[0].spinRewards[0].rewardProbability"}}) {
    // Keeps the message of the case before out of this one's search.
    error.clear();
    EXPECT_FALSE(ParseSpinWheelContent(b.text, out, error, warning)) << b.text;
    EXPECT_NE(error.find("content/spinwheel.json: " + b.field + ":"), std::string::npos) << error;
  }
}

class SpinWheelTimerTest : public PrizeTest {
 protected:
  // The timings are 24 hours between spins and 2 hours off for an ad; the times expected in the
  // tests below follow from these.
  void SetUp() override {
    PrizeTest::SetUp();
    data->spinWheelTimeData = {24, 2};
  }
};

TEST_F(SpinWheelTimerTest, FirstRunGivesASpinAtOnceAndOnlyOnce) {
  EXPECT_FALSE(SpinWheelTimer::IsSpinAvailable());
  // The text is zero although no spin is available yet, so the text alone cannot tell whether one
  // is due.
  EXPECT_EQ(SpinWheelTimer::GetRemainTime().text, "00:00:00");
  SpinWheelTimer::StartHandler();
  EXPECT_TRUE(SpinWheelTimer::IsSpinAvailable());
  EXPECT_EQ(Preferences::GetInt(PK::SpinOneTimeSetup, 0), 1);
  // The due time and the first-run mark share one commit, so neither can be stored without the
  // other. The mark is what makes the second StartHandler below write nothing.
  EXPECT_EQ(prefs.writes.back(), (RecordingPreferences::Keys{"next_spin_time", "SpinOneTimeSetup"}));
  const size_t writes = prefs.writes.size();
  SpinWheelTimer::StartHandler();
  EXPECT_EQ(prefs.writes.size(), writes);
}

TEST_F(SpinWheelTimerTest, TheSpinAndItsDrawAreOneWriteThePrizeComesOnceAndAnAdTakesTwoHoursOff) {
  SpinWheelTimer::StartHandler();
  SpinReward booster{"RainbowBubble", 3, true, B::RainbowBubble, 10};
  ASSERT_TRUE(StartSpin(booster));
  // Spending the spin and noting the prize in one write means that a game closed while the wheel
  // turns still owes the prize.
  EXPECT_EQ(prefs.writes.back(), (RecordingPreferences::Keys{"next_spin_time", std::string(PK::SpinPendingPrize)}));
  EXPECT_FALSE(SpinWheelTimer::IsSpinAvailable()) << "spent as the wheel starts";
  EXPECT_EQ(GetBoosterStock(B::RainbowBubble), 2) << "given when it stops";
  ASSERT_TRUE(PayPendingSpinPrize(*rewards, true));
  // The stock and the cleared prize must land together. In separate writes, a stop between them
  // could pay twice or lose the prize.
  EXPECT_TRUE(prefs.writes.back().count(std::string(PK::PlayerData)));
  EXPECT_TRUE(prefs.writes.back().count(std::string(PK::SpinPendingPrize))) << "no longer pending, same write";
  EXPECT_EQ(GetBoosterStock(B::RainbowBubble), 5);
  EXPECT_FALSE(PayPendingSpinPrize(*rewards, true)) << "once";
  EXPECT_EQ(GetBoosterStock(B::RainbowBubble), 5);
  EXPECT_EQ(SpinWheelTimer::GetRemainTime().text, "00:00:00") << "a whole day shows no days";
  EXPECT_FALSE(SpinWheelTimer::GetRemainTime().isSpin);

  // 24:00:00 less 1:01:01 leaves 22:58:59, and the ad then takes it to 20:58:59.
  clock.AdvanceSeconds(3600 + 60 + 1);
  EXPECT_EQ(SpinWheelTimer::GetRemainTime().text, "22:58:59");
  ASSERT_TRUE(SpinWheelTimer::ReduceTimer());
  EXPECT_EQ(SpinWheelTimer::GetRemainTime().text, "20:58:59");

  // A refused start spends nothing; a refused payment keeps the prize pending.
  clock.AdvanceSeconds(21 * 3600);
  // The 21 hours just passed exceed the 20:58:59 that were left, so the spin is due by 61 seconds.
  ASSERT_TRUE(SpinWheelTimer::IsSpinAvailable());
  prefs.refuse = true;
  EXPECT_FALSE(StartSpin(SpinReward{"coins", 50, false, B::SuperAim, 10}));
  prefs.refuse = false;
  // The failed commit must leave both halves as they were: the spin unspent and no prize noted.
  EXPECT_TRUE(SpinWheelTimer::IsSpinAvailable());
  EXPECT_FALSE(HasPendingSpinPrize());
  ASSERT_TRUE(StartSpin(SpinReward{"coins", 50, false, B::SuperAim, 10}));
  prefs.refuse = true;
  EXPECT_FALSE(PayPendingSpinPrize(*rewards, true));
  prefs.refuse = false;
  // The balance is still 100 and the prize still pending, so the retry below can pay the 50 coins
  // once.
  EXPECT_EQ(CoinsSystem::Balance(), 100);
  EXPECT_TRUE(HasPendingSpinPrize());
  EXPECT_TRUE(PayPendingSpinPrize(*rewards, true));
  EXPECT_EQ(CoinsSystem::Balance(), 150);
}

TEST_F(SpinWheelTimerTest, AnUnreadablePendingPrizeIsDroppedAndTold) {
  for (const char* text : {"coins -5", "coins 1e9", "booster Nothing 1", "booster ColorBomb 100", "coins", ""}) {
    SCOPED_TRACE(text);
    Preferences::SetString(PK::SpinPendingPrize, text);
    // Unlike a refused write, a text that cannot be read is removed, as trying it again would fail
    // in the same way.
    EXPECT_FALSE(PayPendingSpinPrize(*rewards, true));
    EXPECT_FALSE(HasPendingSpinPrize());
    EXPECT_EQ(CoinsSystem::Balance(), 100);
  }
}

TEST_F(SpinWheelTimerTest, WaitsShowHoursMinutesSecondsWithoutDays) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Whole days drop out of the text: 25 h 5 min shows as 01:05:00 and exactly 24 h as zeros.
  for (const Case& c : {Case{25 * 3600 + 5 * 60, "01:05:00"}, Case{59, "00:00:59"}, Case{24 * 3600, "00:00:00"},
                        Case{10 * 3600 + 1, "10:00:01"}}) {
    EXPECT_EQ(SpinWheelTimer::GetTimeFormat(TimeSpan::FromSeconds(c.seconds)), c.text);
  }
  // A wait of 25 h 5 min in the store shows the same.
  Preferences::SetString(PK::NextSpinTime, ToStoredForm(clock.Now() + TimeSpan::FromMinutes(25 * 60 + 5)));
  EXPECT_EQ(SpinWheelTimer::GetRemainTime().text, "01:05:00");
  // With days hidden, isSpin is what separates a long wait from a spin that is due.
  EXPECT_FALSE(SpinWheelTimer::GetRemainTime().isSpin);
}

TEST_F(SpinWheelTimerTest, UnreadableTimerCountsAsDueAndIsTold) {
  Preferences::SetString(PK::NextSpinTime, "next tuesday");
  // Counting a damaged time as due keeps the player from being locked out of the wheel.
  EXPECT_TRUE(SpinWheelTimer::IsSpinAvailable());
  EXPECT_TRUE(SpinWheelTimer::GetRemainTime().isSpin);
  bool told = false;
  for (const std::string& line : log) told |= line.find("cannot be read; a spin is due now") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace bg::test
