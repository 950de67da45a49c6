/*
 * Reports a missing reference to the log and then through one replaceable process-wide hook, which
 * a caller can swap and later put back.
 */
#include "platform/core/wiring.h"

#include <cassert>
#include <string>

#include "platform/core/log.h"

namespace bg {

namespace {
WiringFaultHook& Hook() {
  static WiringFaultHook hook = [](std::string_view) {
    assert(false && "a required reference is missing (see the log)");
  };
  return hook;
}
}  // namespace

bool Wired(bool present, std::string_view what) {
  if (present) return true;
  Log::Error("wiring fault: " + std::string(what) + " is not set");
  // An empty hook may be installed; calling one would throw.
  if (Hook()) Hook()(what);
  return false;
}

WiringFaultHook SetWiringFaultHook(WiringFaultHook hook) {
  WiringFaultHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

}  // namespace bg
