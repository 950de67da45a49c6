/*
 * Checks who hears a signal as connections come and go, and that a missing reference is reported
 * to a replaceable hook. A Connection disconnects when destroyed, so the scopes and optionals here
 * decide which listeners remain. Removal during an emission takes effect at once, while a listener
 * added then waits for the next emission.
 */
#include "platform/core/signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/wiring.h"

namespace bg {
namespace {

TEST(SignalTest, CallsListenersInOrderUntilTheirConnectionGoes) {
  Signal<int> s;
  std::vector<std::string> calls;
  Connection a = s.Connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  {
    Connection b = s.Connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
    s.Emit(1);
  }
  s.Emit(2);
  a.Disconnect();
  s.Emit(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2"}));
  EXPECT_EQ(s.listenerCount(), 0u);
}

TEST(SignalTest, ListenerRemovedDuringANotificationIsNotCalledAfterIt) {
  Signal<> s;
  std::vector<std::string> calls;
  std::optional<Connection> second;
  std::optional<Connection> added;
  Connection first = s.Connect([&] {
    calls.push_back("first");
    second.reset();  // the listener's owner goes away while the signal is being emitted
    added = s.Connect([&] { calls.push_back("added"); });
  });
  second = s.Connect([&] { calls.push_back("second"); });
  s.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  // Without this, the listener added by the first emission would be called in the second and add a
  // line to the log.
  added.reset();
  s.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(SignalTest, ConnectionOutlivingItsSignalIsHarmless) {
  Connection c;
  {
    Signal<> s;
    c = s.Connect([] {});
    EXPECT_TRUE(c.connected());
  }
  EXPECT_FALSE(c.connected());
  c.Disconnect();
}

TEST(WiringTest, MissingReferenceReachesTheHookAndAsksForTheSafeReturn) {
  std::vector<std::string> faults;
  WiringFaultHook old = SetWiringFaultHook([&](std::string_view what) { faults.emplace_back(what); });
  int* missing = nullptr;
  int here = 1;
  EXPECT_FALSE(Wired(missing, "Shooter.PlayField"));
  EXPECT_TRUE(Wired(&here, "Shooter.PlayerBubbles"));
  // The test's hook captures a local vector, so the old hook must be back before the test returns.
  SetWiringFaultHook(std::move(old));
  EXPECT_EQ(faults, (std::vector<std::string>{"Shooter.PlayField"}));
}

}  // namespace
}  // namespace bg
