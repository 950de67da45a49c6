// The player record reader on any bytes: never a crash or undefined behaviour; a record that
// reads holds the numbers its text says, kept within the game's range (clamped, none wrapped
// into the middle of it), and writes back to the same record; the salvage of a damaged record
// never gives a negative count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/player_data.h"
#include "level/game_configuration.h"
#include "platform/storage/json.h"

namespace {

// The number as the text wrote it, clamped to lo..hi, equals the number kept.
void SameNumber(const nlohmann::json& written, int kept, double lo = 0, double hi = 2147483647.0) {
  if (!written.is_number()) std::abort();
  double expected = written.is_number_unsigned() ? static_cast<double>(written.get<uint64_t>())
                    : written.is_number_integer() ? static_cast<double>(written.get<int64_t>())
                                                  : written.get<double>();
  if (expected < lo) expected = lo;
  if (expected > hi) expected = hi;
  if (static_cast<double>(kept) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto record = bg::PlayerData::FromJson(text, &error)) {
    const auto root = bg::ParseJson(text);
    if (!root) std::abort();
    SameNumber((*root)["coin"], record->coin);
    SameNumber((*root)["nextLevel"], record->nextLevel, 1);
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
