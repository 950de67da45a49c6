// The replay reader on any bytes: never a crash, a hang or undefined behaviour; every refusal
// names the file; a replay that reads writes back to text that reads as the same replay, with
// every count within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "play/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto replay = bg::ParseReplay(text, "fuzz.json", error);
  if (!replay) {
    if (error.rfind("fuzz.json: ", 0) != 0) std::abort();
    return 0;
  }
  if (replay->inputs.size() > bg::Replay::kMaxInputs || replay->colours.size() > 10) std::abort();
  const std::string written = bg::WriteReplay(*replay);
  auto again = bg::ParseReplay(written, "fuzz.json", error);
  if (!again || !(*again == *replay)) std::abort();
  return 0;
}
