/*
 * Checks the easing curves against a table of known values and by properties shared by whole
 * groups of curves. The property tests walk the enum by number up to kEaseCount. They rely on the
 * enum's order and on the text from EaseName to decide which rules apply to a curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/tween/ease.h"

namespace bg {
namespace {

Ease EaseAt(int i) { return static_cast<Ease>(i); }

TEST(EaseTest, EveryCurveRunsFromZeroToOneExactlyAndClampsOutside) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = EaseAt(i);
    SCOPED_TRACE(std::string(EaseName(e)));
    EXPECT_EQ(Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.f);
    // NaN compares false with every number, so a clamp built from plain range checks can let it
    // through; the start value is expected here.
    EXPECT_EQ(Evaluate(e, std::nanf("")), 0.f);
    // No jump at either end: a wrong constant shows up here first. (Close to the ends:
    // the circular curves are vertical there.)
    EXPECT_NEAR(Evaluate(e, 1e-6f), 0.f, 2e-3f);
    EXPECT_NEAR(Evaluate(e, 1.f - 1e-6f), 1.f, 2e-3f);
    EXPECT_NE(EaseName(e), "?");
  }
}

TEST(EaseTest, KnownValues) {
  struct Case {
    Ease ease;
    float t;
    float value;
  };
  // InOutQuad is sampled once in each half, as the formula changes in the middle: 2 * 0.25 * 0.25
  // = 0.125 at 0.25, and 1 - 0.125 = 0.875 at 0.75.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},          {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},    {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InSine, 0.5f, 0.29289322f},   {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.25f, 0.14644661f}, {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},     {Ease::InCirc, 0.5f, 0.13397460f},
      {Ease::OutBounce, 0.5f, 0.765625f},  {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InBack, 0.5f, -0.0876975f},   {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::OutElastic, 0.5f, 1.015625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-5f);
  }
}

// The curves come in families In, Out, InOut (after Linear): Out is In mirrored, InOut is
// symmetric about the middle, and for most families InOut is In at double speed, halved.
TEST(EaseTest, FamiliesMirrorEachOther) {
  // Family 0 is the enum values 1, 2 and 3. The bound tests the InOut index, so an incomplete last
  // family is skipped.
  for (int family = 0; 1 + 3 * family + 2 < kEaseCount; ++family) {
    const Ease in = EaseAt(1 + 3 * family);
    const Ease out = EaseAt(2 + 3 * family);
    const Ease inOut = EaseAt(3 + 3 * family);
    SCOPED_TRACE(std::string(EaseName(in)));
    const bool halvesOfIn = in != Ease::InBack && in != Ease::InElastic;
    for (int k = 1; k < 40; ++k) {
      const float t = static_cast<float>(k) / 40.f;
      EXPECT_NEAR(Evaluate(in, t), 1.f - Evaluate(out, 1.f - t), 1e-5f) << t;
      EXPECT_NEAR(Evaluate(inOut, t), 1.f - Evaluate(inOut, 1.f - t), 1e-5f) << t;
      if (halvesOfIn && t < 0.5f) {
        // For example, InOutQuad at 0.25 is 0.125, half of InQuad at 0.5, which is 0.25.
        EXPECT_NEAR(Evaluate(inOut, t), 0.5f * Evaluate(in, 2.f * t), 1e-5f) << t;
      }
    }
  }
}

TEST(EaseTest, OnlyBackAndElasticLeaveTheRangeAndSmoothCurvesNeverTurnBack) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = EaseAt(i);
    SCOPED_TRACE(std::string(EaseName(e)));
    const std::string name(EaseName(e));
    const bool overshoots = name.find("Back") != std::string::npos ||
                            name.find("Elastic") != std::string::npos;
    // Bounce falls back on its way but stays within 0 to 1, so it is exempt only from the turning
    // check.
    const bool monotonic = !overshoots && name.find("Bounce") == std::string::npos;
    float lo = 0, hi = 1, previous = 0;
    bool turnedBack = false;
    for (int k = 0; k <= 1000; ++k) {
      const float v = Evaluate(e, static_cast<float>(k) / 1000.f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      if (v < previous - 1e-6f) turnedBack = true;
      previous = v;
    }
    // Equality checks both directions: a Back or Elastic curve must leave the range by more than
    // 0.001, and the others must not. OutBack does so through hi, with about 1.088 at 0.5.
    EXPECT_EQ(overshoots, lo < -1e-3f || hi > 1.f + 1e-3f) << lo << " .. " << hi;
    if (monotonic) {
      EXPECT_FALSE(turnedBack);
    }
  }
}

}  // namespace
}  // namespace bg
