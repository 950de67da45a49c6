// The booster list of the player record, fuzzed on its own inside an otherwise sound record:
// counts read exactly as written (an unsigned 64-bit value or a huge number is refused, never
// wrapped to -1 or into range), and a list that reads writes back the same.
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
    if (written[i].dump() != std::to_string(record->boosterList[i])) std::abort();
  }
  if (bg::PlayerData::FromJson(record->ToJson()) != record) std::abort();
  return 0;
}
