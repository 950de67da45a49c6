#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/log.h"

namespace bg {

void Routine::promise_type::unhandled_exception() {
  // Game code throws nothing for expected conditions; an escaped exception ends only this
  // routine and is reported, so one faulty step cannot take the whole game down.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine ended by an unknown exception");
  }
}

}  // namespace bg
