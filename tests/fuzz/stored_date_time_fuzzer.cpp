// The stored date-time form on any text and any offset: never a crash or undefined behaviour;
// a time that reads is a valid time, and writing it and reading it back gives the same time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/core/date_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes choose the offset: whole minutes between -14 h and +14 h.
  if (size < 2) return 0;
  int16_t raw = 0;
  std::memcpy(&raw, data, 2);
  const bg::TimeSpan offset = bg::TimeSpan::FromMinutes(raw % (14 * 60 + 1));
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto time = bg::FromStoredForm(text, offset);
  if (!time) return 0;
  if (time->Ticks() < bg::DateTime::MinTicks || time->Ticks() > bg::DateTime::MaxTicks) std::abort();
  const auto again = bg::FromStoredForm(bg::ToStoredForm(*time, offset), offset);
  if (!again || again->Ticks() != time->Ticks()) std::abort();
  return 0;
}
