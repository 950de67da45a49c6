// The level reader and checker on any bytes: never a crash, a hang or undefined behaviour, and
// a level that reads writes back to text that reads as the same level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "level/level_checker.h"
#include "level/level_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto level = bg::ParseLevel(text, "fuzz.json", 0, error);
  if (!level) {
    if (error.rfind("fuzz.json: ", 0) != 0) std::abort();  // every refusal names the file
    return 0;
  }
  (void)bg::CheckLevelContent(*level, "fuzz.json", text);
  const std::string written = bg::SerializeLevel(*level);
  auto again = bg::ParseLevel(written, "fuzz.json", 0, error);
  if (!again || bg::SerializeLevel(*again) != written) std::abort();
  return 0;
}
