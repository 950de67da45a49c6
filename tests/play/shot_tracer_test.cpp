// The tracer the level bot aims with must agree with the real flight: for aims spread over the
// allowed angles, on shipped levels as they change shot by shot, the slot it predicts is the
// slot the real shot settles in.

#include "play_fixture.h"
#include "bot/level_bot.h"
#include "play/shot_tracer.h"

namespace bg::testing_play {
namespace {

class ShotTracerAgreement : public PlayFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ShotTracerAgreement, PredictedSlotIsWhereTheRealShotSettles) {
  app_.world().random.Seed(7);
  Start(GetParam());
  Random aims(1234 + static_cast<uint64_t>(GetParam()));
  int compared = 0, agreed = 0, bounced = 0;
  std::string misses;
  for (int shot = 0; shot < 14 && !logic().GameWon && !logic().GameLost; ++shot) {
    float angle = aims.Range(31.f, 149.f);
    Vec2 dir;
    Vec2 screenPoint = LevelBot::AimPoint(scene_, angle, &dir);
    LevelBot::Landing predicted = LevelBot::Predict(scene_, LevelBot::CaptureField(scene_), dir);
    Bubble* bubble = bubbles().CurrentBubble();
    ASSERT_NE(bubble, nullptr);
    Drag(screenPoint, screenPoint);
    ASSERT_TRUE(bubble->IsShooting()) << "shot " << shot << " did not leave the shooter";
    ASSERT_TRUE(app_.RunUntil([&] { return !bubble->IsShooting(); }, 3.0));
    ++compared;
    bounced += predicted.flight.bounces > 0 ? 1 : 0;
    if (predicted.row == bubble->Row && predicted.column == bubble->Column) {
      ++agreed;
    } else {
      misses += " [angle " + std::to_string(angle) + ": predicted (" + std::to_string(predicted.row) + ", " +
                std::to_string(predicted.column) + "), settled (" + std::to_string(bubble->Row) + ", " +
                std::to_string(bubble->Column) + ")]";
    }
    ASSERT_TRUE(app_.RunUntil(
        [&] { return (field().CanPlayerShoot() && !logic().IsResolving()) || logic().GameWon || logic().GameLost; },
        5.0));
  }
  EXPECT_EQ(agreed, compared) << misses;
  EXPECT_GT(compared, 5);
  RecordProperty("bounced", bounced);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShotTracerAgreement, ::testing::Values(1, 5, 9, 13, 17, 22, 24));

TEST(ShotTracer, BouncesOffASideOnTheStepItsEdgeReachesIt) {
  ShotTracer::Setup s;
  s.start = {0, 0, 0};
  s.direction = Vec2(1, 0.2f);
  s.leftX = -2;
  s.rightX = 2;
  s.shotWidth = 1;
  s.step = 0.02f;
  s.speed = 14;
  s.maxSteps = 6;  // 0.28 a step along a nearly flat line: the right edge meets x = 2 on step 6
  ShotTracer::Result r = ShotTracer::Trace(s, ShotTracer::Field{});
  EXPECT_EQ(r.bounces, 1);
  EXPECT_EQ(r.hit, ShotTracer::Hit::None);
}

TEST(ShotTracer, SameStepContactsGoToTheEarlierDeliveredOne) {
  // Two bubbles the shot reaches in the same step: the one whose contact comes first wins, and
  // the top boundary, when also reached, is told first.
  ShotTracer::Setup s;
  s.start = {0, 0, 0};
  s.direction = Vec2(0, 1);
  s.leftX = -10;
  s.rightX = 10;
  s.shotRadius = 0.5f;
  std::vector<ShotTracer::Circle> circles = {{{0.3f, 2.0f}, 0.5f, 1, 1, 2}, {{-0.3f, 2.0f}, 0.5f, 1, 0, 1}};
  ShotTracer::Field field(circles);
  ShotTracer::Result r = ShotTracer::Trace(s, field);
  ASSERT_EQ(r.hit, ShotTracer::Hit::Bubble);
  EXPECT_EQ(field.circles()[static_cast<size_t>(r.circle)].column, 0);
  s.hasTop = true;
  s.topY = r.position.y + 0.5f;  // reached in the same step
  EXPECT_EQ(ShotTracer::Trace(s, field).hit, ShotTracer::Hit::Top);
}

TEST(ShotTracer, TopColumnTieGoesRightAndLandingTieGoesToTheFirstCandidate) {
  std::vector<Vec2> top = {{-1, 5}, {0, 5}, {1, 5}};
  EXPECT_EQ(ShotTracer::ChooseTopColumn(top, {0.5f, 4.5f}), 2);
  EXPECT_EQ(ShotTracer::ChooseTopColumn(top, {-0.5f, 4.5f}), 1);
  EXPECT_EQ(ShotTracer::ChooseTopColumn({}, {0, 0}), -1);
}

}  // namespace
}  // namespace bg::testing_play
