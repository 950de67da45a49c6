#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace bg {
namespace {

TEST(InputTest, APressMovesAndReleaseQueuedTogetherArriveOnSuccessiveFrames) {
  Input in;
  in.QueuePress(0, {10, 10});
  in.QueueMove(0, {20, 10});
  in.QueueMove(0, {30, 15});
  in.QueueRelease(0, {30, 15});

  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.GetMouseButtonDown(0));

  in.BeginFrame();  // both moves merge into one Moved phase
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).position, (Vec2{30, 15}));
  // The delta covers both moves, measured from the press: (30, 15) less (10, 10).
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vec2{20, 5}));
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));

  in.BeginFrame();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));

  // An ended touch stays readable for one frame, so game code can see the release, and is gone in
  // the next.
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_FALSE(in.GetMouseButtonUp(0));
}

TEST(InputTest, AHeldTouchIsStationaryAndStrayEventsAreIgnored) {
  Input in;
  in.QueueMove(0, {5, 5});     // hover without a press
  in.QueueRelease(1, {5, 5});  // release of no touch
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);

  in.QueuePress(0, {1, 1});
  in.BeginFrame();
  // Nothing was queued since the press, so the second frame turns Began into Stationary.
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);

  in.QueueCancel(0);
  in.BeginFrame();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, TwoFingersChangeIndependently) {
  Input in;
  in.QueuePress(0, {1, 1});
  in.QueuePress(1, {2, 2});
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Began);
  in.QueueRelease(1, {2, 2});
  in.BeginFrame();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

TEST(InputTest, AKeyIsDownForTheOneFrameAfterItWasQueuedAndCountsOnce) {
  Input input;
  input.QueueKey(Key::Back);
  input.QueueKey(Key::Back);
  EXPECT_FALSE(input.GetKeyDown(Key::Back)) << "not before the frame starts";
  EXPECT_TRUE(input.HasQueuedEvents()) << "a resting loop wakes for it";
  input.BeginFrame();
  EXPECT_TRUE(input.GetKeyDown(Key::Back));
  EXPECT_FALSE(input.GetKeyDown(Key::Accept));
  input.BeginFrame();
  EXPECT_FALSE(input.GetKeyDown(Key::Back));
}

}  // namespace
}  // namespace bg
