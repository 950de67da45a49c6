// The player record reader on any bytes: never a crash or undefined behaviour; a record that
// reads holds exactly the numbers its text says (none wrapped into range) and writes back to
// the same record; the salvage of a damaged record never gives a negative count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/player_data.h"
#include "level/game_configuration.h"
#include "platform/storage/json.h"

namespace {

// The number as the text wrote it equals the number kept.
void SameNumber(const nlohmann::json& written, int kept) {
  if (written.dump() != std::to_string(kept)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto record = bg::PlayerData::FromJson(text, &error)) {
    const auto root = bg::ParseJson(text);
    if (!root) std::abort();
    SameNumber((*root)["coin"], record->coin);
    SameNumber((*root)["nextLevel"], record->nextLevel);
    const auto& list = (*root)["boosterList"];
    if (list.size() != record->boosterList.size()) std::abort();
    for (size_t i = 0; i < list.size(); ++i) SameNumber(list[i], record->boosterList[i]);
    if (bg::PlayerData::FromJson(record->ToJson()) != record) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal says why
  }
  const bg::PlayerData fallback = bg::PlayerData::Default(bg::GameConfiguration{});
  bg::PlayerData::Salvage read;
  const bg::PlayerData salvaged = bg::PlayerData::Recover(text, fallback, &read);
  if (salvaged.coin < 0 || salvaged.nextLevel < 1) std::abort();
  for (const int count : salvaged.boosterList) {
    if (count < 0) std::abort();
  }
  return 0;
}
