#pragma once
// Wiring faults: a reference a component needs (set in the scene builder) that is missing when
// the component starts. That is a fault of the program, never of the player's data, so it is
// loud: debug builds stop at a failed assertion, the test binary turns it into a failed test
// (through the hook), and a release build logs an error and the caller takes its safe return.
//
//   void Shooter::Start() {
//     if (!Wired(PlayField, "Shooter.PlayField")) return;
//   }

#include <functional>
#include <string_view>

namespace bg {

// True when `present`; otherwise reports the fault (see above) and returns false.
bool Wired(bool present, std::string_view what);
template <class T>
bool Wired(const T& reference, std::string_view what) {
  return Wired(static_cast<bool>(reference), what);
}

// Called with the name of every missing reference, after the log line. The default stops a
// debug build (assert) and does nothing more in release. Returns the previous hook.
using WiringFaultHook = std::function<void(std::string_view what)>;
WiringFaultHook SetWiringFaultHook(WiringFaultHook hook);

}  // namespace bg
