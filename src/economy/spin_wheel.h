#pragma once
// The rules of the map's prize wheel: eight segments, one free spin whenever the wait has run
// out, a rewarded video that takes hours off the wait, a weighted draw for the winning segment,
// the spin spent with its prize kept pending in one write when the wheel starts, and the prize
// given when it stops. The look and the animation live with the wheel's popup (ui).
//
// The segment sets are content ("SpinWheel", content/spinwheel.json). The wait and the hours an
// ad removes come from GameData::spinWheelTimeData.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/date_time.h"

namespace bg {

class RewardSystem;

inline constexpr int kSpinSegments = 8;
inline constexpr int kSpinFullTurns = 7;               // 2520 degrees before the segment offset
inline constexpr float kSpinSegmentDegrees = 45.f;

struct SpinReward {
  std::string rewardSprite;  // "coins" or a booster picture name
  int rewardAmount = 0;      // coins, or the number of boosters
  bool isBooster = false;
  PurchasableBoosterBubbleType boosterBubbles = PurchasableBoosterBubbleType::SuperAim;
  int rewardProbability = 0;  // weight, in points of a 0..99 draw
};

struct SpinRewardVeriation {
  std::array<SpinReward, kSpinSegments> spinRewards;
};

struct SpinWheelContent {
  // The segment set whose weights decide the draw (whatever set is on the wheel).
  int currentVeriation = 0;
  float speed = 5;  // seconds the spin lasts
  std::vector<SpinRewardVeriation> veriations;  // at least three
};

inline constexpr size_t kMinSpinVeriations = 3;
inline constexpr size_t kMaxSpinVeriations = 16;

// From the text of content/spinwheel.json. False with `error` naming the field for a broken
// file. Weights that do not add up to 100 are allowed, and named in `warning`: a draw above
// their sum keeps the previous prize.
bool ParseSpinWheelContent(std::string_view text, SpinWheelContent& out, std::string& error, std::string& warning);
// The shipped sets; a missing or broken file is logged and gives the built-in sets.
SpinWheelContent LoadSpinWheelContent();
SpinWheelContent BuiltInSpinWheelContent();

// The draw: segment i wins when c(i) - weight(i) <= r <= c(i) (c the running sum of the
// weights), and every segment is tried, so on a boundary the higher segment wins. With no match
// `rewardNumber` and `angle` keep what they held.
void PickSpinSegment(const SpinRewardVeriation& weights, int r, int& rewardNumber, float& angle);
// Seven full turns plus the segment's offset.
constexpr float SpinAngleFor(int segment) { return kSpinFullTurns * 360.f + kSpinSegmentDegrees * segment; }

// The wheel's easing: full speed at once, then a long slow stop; 0 at 0 and 1 at 1.
float SpinCurve(float p);

// The free-spin timer, in the preferences store.
namespace SpinWheelTimer {
// True when "next_spin_time" is there and not later than now. A value that cannot be read is
// logged and counts as due, so a damaged timer never locks the wheel for good.
bool IsSpinAvailable();
// The first run: a spin available at once, and the set-up marked done, in one write.
void StartHandler();
struct Remaining {
  bool isSpin = false;  // the wait is over
  TimeSpan remainTime;
  std::string text;  // "HH:MM:SS", days not shown
};
Remaining GetRemainTime();
// Hours, minutes and seconds, each at least two digits; the days of a longer wait are dropped.
std::string GetTimeFormat(TimeSpan remaining);
// The hours of one rewarded video off the wait (nothing without a timer). False when the write
// failed.
bool ReduceTimer();
// The wait after a spin.
DateTime NextSpinAfter(DateTime now);
}  // namespace SpinWheelTimer

// A spin starts: the free spin is spent (the next wait starts) and the drawn segment's prize is
// kept pending, in one write, so a kill while the wheel turns neither gives the spin back nor
// loses the prize. False, with nothing written, when the write failed: no spin then.
bool StartSpin(const SpinReward& segment);
// Whether a spin's prize waits to be given.
bool HasPendingSpinPrize();
// The pending prize given and no longer pending, in one write (when the wheel stops, when it is
// closed while turning, and at the next start after a kill). False when nothing was pending or
// the write failed (the prize stays pending then). `shownByGiver` as for GrantPrize.
bool PayPendingSpinPrize(RewardSystem& rewards, bool shownByGiver);

// The set shown on the wheel ("CurrentSpinVeriation"), within the sets there are.
int CurrentSpinVeriation(const SpinWheelContent& content);

}  // namespace bg
