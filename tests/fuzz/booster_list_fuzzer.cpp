// The booster list of the player record, fuzzed on its own inside an otherwise sound record:
// each count reads as written, kept within 0 and the largest int (a negative, an unsigned
// 64-bit value or a huge number is clamped, never wrapped to -1 or into the middle of the
// range), and a list that reads writes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/player_data.h"
#include "platform/storage/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::string text = "{\"coin\":250,\"nextLevel\":12,\"boosterList\":" + list + "}";
  const auto record = bg::PlayerData::FromJson(text);
  if (!record) return 0;
  const auto root = bg::ParseJson(text);
  if (!root || !(*root)["boosterList"].is_array()) std::abort();
  const auto& written = (*root)["boosterList"];
  if (written.size() != record->boosterList.size()) std::abort();
  for (size_t i = 0; i < written.size(); ++i) {
    const auto& w = written[i];
    if (!w.is_number()) std::abort();
    double expected = w.is_number_unsigned() ? static_cast<double>(w.get<uint64_t>())
                      : w.is_number_integer() ? static_cast<double>(w.get<int64_t>())
                                              : w.get<double>();
    if (expected < 0) expected = 0;
    if (expected > 2147483647.0) expected = 2147483647.0;
    if (static_cast<double>(record->boosterList[i]) != expected) std::abort();
  }
  if (bg::PlayerData::FromJson(record->ToJson()) != record) std::abort();
  return 0;
}
