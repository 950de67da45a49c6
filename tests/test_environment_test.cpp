// Settings for the whole test binary.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/wiring.h"

namespace {
// A component started with a required reference missing fails the test that built it.
const bool kWiringFaultsFailTests = [] {
  bg::SetWiringFaultHook([](std::string_view what) { ADD_FAILURE() << "wiring fault: " << std::string(what); });
  return true;
}();
}  // namespace
