// The per-level tally, the goals and the event bus.

#include <gtest/gtest.h>

#include "level/event_manager.h"
#include "level/events.h"
#include "level/game_state.h"
#include "level/level_goal.h"

namespace bg {
namespace {

// The tally is made dirty first, so the zeros come from Reset and not from construction. Only Red
// is written by hand, yet ten colours must be present afterwards: goals and tests can then look up
// a kind that was never collected.
TEST(GameState, ResetEntersEveryKindWithZero) {
  GameState state;
  state.Score = 40;
  state.CollectedLeaves = 3;
  state.ExplodedBubbles[ColorBubbleType::Red] = 9;
  state.Reset();
  EXPECT_EQ(state.Score, 0);
  EXPECT_EQ(state.CollectedLeaves, 0);
  ASSERT_EQ(state.ExplodedBubbles.size(), 10u);
  for (auto [type, n] : state.ExplodedBubbles) EXPECT_EQ(n, 0) << ToString(type);
  ASSERT_EQ(state.CollectedCollectables.size(), 1u);
  EXPECT_EQ(state.CollectedCollectables.at(CollectableBubbleType::Fish), 0);
}

// The tally puts itself on the bus when it is constructed, so raising an event is enough to reach
// it. Amounts add up: two events of 1 make 2 blue bubbles, which meets a goal of 2 and not one of
// 3.
TEST(GameState, CountsTheCollectedEventsOfTheBus) {
  GameState state;
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Blue, 1});
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Blue, 1});
  EventManager::RaiseEvent(CollectablesCollectedEvent{CollectableBubbleType::Fish, 1});
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(state.ExplodedBubbles.at(ColorBubbleType::Blue), 2);
  EXPECT_EQ(state.Collected(CollectableBubbleType::Fish), 1);
  EXPECT_EQ(state.CollectedLeaves, 1);
  EXPECT_TRUE(CollectBubblesGoal(ColorBubbleType::Blue, 2).IsComplete(state));
  EXPECT_FALSE(CollectBubblesGoal(ColorBubbleType::Blue, 3).IsComplete(state));
}

// The count is compared with the one taken beforehand, not with a fixed number, because other
// listeners may already be on the shared bus.
TEST(GameState, ATallyThatGoesLeavesTheBus) {
  // The bus lives for the whole process; a screen's tally that is gone must not be called.
  auto before = EventManager::ListenerCount<LeavesCollectedEvent>();
  {
    GameState passing;
    EXPECT_EQ(EventManager::ListenerCount<LeavesCollectedEvent>(), before + 1);
  }
  EXPECT_EQ(EventManager::ListenerCount<LeavesCollectedEvent>(), before);
  GameState current;
  // `passing` is destroyed by now. Had it stayed registered, this event would go through a
  // dangling pointer.
  EventManager::RaiseEvent(LeavesCollectedEvent{2});
  EXPECT_EQ(current.CollectedLeaves, 2);
}

TEST(GameState, ATallyUnregisteredWhileAnEventIsDeliveredIsNotCalledByIt) {
  // The first listener takes the second off the bus (a screen going away mid-event).
  struct Remover : IEventListener<LeavesCollectedEvent> {
    IEventListener<LeavesCollectedEvent>* other = nullptr;
    void HandleEvent(const LeavesCollectedEvent&) override { EventManager::UnregisterListener(other); }
  };
  struct Counter : IEventListener<LeavesCollectedEvent> {
    int calls = 0;
    void HandleEvent(const LeavesCollectedEvent&) override { ++calls; }
  };
  Remover remover;
  Counter counter;
  remover.other = &counter;
  // The order matters: the remover has to run first, while the counter is already registered and
  // still waiting for this same event. The other way round, the counter would be called before it
  // was taken off.
  EventManager::RegisterListener<LeavesCollectedEvent>(&remover);
  EventManager::RegisterListener<LeavesCollectedEvent>(&counter);
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(counter.calls, 0);
  // Only the remover is left to take off, since it unregistered the counter itself. Both are
  // locals, and the bus outlives them.
  EventManager::UnregisterListener<LeavesCollectedEvent>(&remover);
}

// The state is filled by hand, without events, to 5 green, 2 fish and 4 leaves. The goals then ask
// for exactly that amount, which is complete, or for one more, which is not.
TEST(LevelGoals, CompletionByKind) {
  GameState state;
  state.ExplodedBubbles[ColorBubbleType::Green] = 5;
  state.CollectedCollectables[CollectableBubbleType::Fish] = 2;
  state.CollectedLeaves = 4;
  CollectRandomBubblesGoal random(RandomBubbleType::Random1, 5);
  random.ConcreteType = ColorBubbleType::Green;  // what the colour order gave Random1
  struct Case {
    const LevelGoal* goal;
    bool complete;
  };
  CollectBubblesGoal green5(ColorBubbleType::Green, 5), green6(ColorBubbleType::Green, 6),
      black0(ColorBubbleType::Black, 0);
  CollectCollectablesGoal fish2(CollectableBubbleType::Fish, 2), fish3(CollectableBubbleType::Fish, 3);
  CollectLeavesGoal leaves4(4), leaves5(5);
  // Shares the name Random1 with `random` but stands for Red, of which none was collected, so 0 of
  // 1 is incomplete. Counting by the name would give both goals the same answer.
  CollectRandomBubblesGoal randomRed(RandomBubbleType::Random1, 1);
  randomRed.ConcreteType = ColorBubbleType::Red;
  Case cases[] = {{&green5, true},  {&green6, false}, {&black0, true},  // an amount of 0 is met from the start
                  {&fish2, true},   {&fish3, false},  {&leaves4, true}, {&leaves5, false},
                  {&random, true},  {&randomRed, false}};  // counts ConcreteType, not its name
  for (const auto& c : cases) EXPECT_EQ(c.goal->IsComplete(state), c.complete) << c.goal->ToString();
}

// Counts deliveries. A test must take it off the bus, once per registration, before it goes out of
// scope.
struct Counter : IEventListener<LeavesCollectedEvent> {
  int calls = 0;
  void HandleEvent(const LeavesCollectedEvent&) override { ++calls; }
};

// Registering twice means being called twice. With `a` on the bus twice and `b` once, the first
// event gives 2 and 1, the second, after one removal, 3 and 2, and the third reaches neither.
TEST(EventManager, DeliversInRegistrationOrderOncePerRegistration) {
  Counter a, b;
  EventManager::RegisterListener<LeavesCollectedEvent>(&a);
  EventManager::RegisterListener<LeavesCollectedEvent>(&a);
  EventManager::RegisterListener<LeavesCollectedEvent>(&b);
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  EventManager::UnregisterListener<LeavesCollectedEvent>(&a);  // the first registration only
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(a.calls, 3);
  // Removes the second registration of `a`. One left behind would point at a dead local once the
  // test ends, and later events would still be sent to it.
  EventManager::UnregisterListener<LeavesCollectedEvent>(&a);
  EventManager::UnregisterListener<LeavesCollectedEvent>(&b);
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(a.calls, 3);
  EXPECT_EQ(b.calls, 2);
}

}  // namespace
}  // namespace bg
