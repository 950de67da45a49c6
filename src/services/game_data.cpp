/*
 * Turns JSON text into the three tuning records and holds the current set for the game. Each
 * record has a table that ties a JSON name to a struct member and its allowed range, and one
 * template walks that table both for remote text and for the local defaults file. A GameData fills
 * itself with defaults when it is constructed, but becomes the shared instance only in Awake.
 * Readers who come before that, or after it is destroyed, get a fallback object instead.
 */
#include "services/game_data.h"

#include <array>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

// A field and the game's own range for it: a value outside refuses the whole record.
template <class Record>
struct Field {
  const char* name;
  // A pointer to member lets one loop write any field of any record, so a new tunable needs only a
  // struct member and a row in its table.
  int Record::*member;
  int min, max;
};

constexpr int kPack = kMaxRemoteBoosterPack, kPrice = kMaxRemoteBoosterPrice;
constexpr std::array<Field<BoosterPrice>, 10> kBoosterFields = {{
    {"SuperAimBoosterAmount", &BoosterPrice::SuperAimBoosterAmount, 1, kPack},
    {"SuperAimBoosterPrice", &BoosterPrice::SuperAimBoosterPrice, 1, kPrice},
    {"RainbowBubbleBoosterAmount", &BoosterPrice::RainbowBubbleBoosterAmount, 1, kPack},
    {"RainbowBubbleBoosterPrice", &BoosterPrice::RainbowBubbleBoosterPrice, 1, kPrice},
    {"HorizontalBombBoosterAmount", &BoosterPrice::HorizontalBombBoosterAmount, 1, kPack},
    {"HorizontalBombBoosterPrice", &BoosterPrice::HorizontalBombBoosterPrice, 1, kPrice},
    {"CircleBombBoosterAmount", &BoosterPrice::CircleBombBoosterAmount, 1, kPack},
    {"CircleBombBoosterPrice", &BoosterPrice::CircleBombBoosterPrice, 1, kPrice},
    {"ColorBombBoosterAmount", &BoosterPrice::ColorBombBoosterAmount, 1, kPack},
    {"ColorBombBoosterPrice", &BoosterPrice::ColorBombBoosterPrice, 1, kPrice},
}};
// The ad reduction may be 0, so an ad can be set to take nothing off, while the wait itself must
// be at least 1 hour. Both stop at 24 * 30 = 720 hours.
constexpr std::array<Field<SpinWheelTimeData>, 2> kSpinFields = {{
    {"NextSpinTime", &SpinWheelTimeData::NextSpinTime, 1, kMaxRemoteSpinWaitHours},
    {"ReduceSpinwheelTime", &SpinWheelTimeData::ReduceSpinwheelTime, 0, kMaxRemoteSpinWaitHours},
}};
constexpr std::array<Field<ChestRewardOpenData>, 1> kChestFields = {{
    {"ChestOpenLevelInterval", &ChestRewardOpenData::ChestOpenLevelInterval, 1, kMaxRemoteChestInterval},
}};

// The record comes in by value and is changed as a private copy, so a refusal halfway leaves the
// caller's record untouched. With {"SuperAimBoosterAmount": 0, "SuperAimBoosterPrice": 25} the
// amount fails its minimum of 1 and the good price is dropped with it.
template <class Record, size_t N>
std::optional<Record> ReadRecord(const nlohmann::json& value, const std::array<Field<Record>, N>& fields,
                                 Record record) {
  if (!value.is_object()) return std::nullopt;
  for (const auto& f : fields) {
    // A missing member is skipped and keeps its base value; only one that is present but unusable
    // refuses the record. Names that are not in the table are ignored.
    if (!value.contains(f.name)) continue;
    const std::optional<int> v = JsonIntIn(value, f.name, f.min, f.max);
    if (!v) {
      Log::Warning(std::string("remote values: ") + f.name + " is not a whole number from " + std::to_string(f.min) +
                   " to " + std::to_string(f.max) + "; the record is refused");
      return std::nullopt;
    }
    record.*(f.member) = *v;
  }
  return record;
}

template <class Record, size_t N>
std::optional<Record> ParseRecord(std::string_view text, const std::array<Field<Record>, N>& fields,
                                  const Record& base) {
  // Empty text means no value was given, so it is turned away before it reaches the JSON parser.
  if (text.empty()) return std::nullopt;
  const std::optional<nlohmann::json> value = ParseJson(text);
  if (!value) return std::nullopt;
  return ReadRecord(*value, fields, base);
}

}  // namespace

int BoosterPrice::PriceOf(PurchasableBoosterBubbleType type) const {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim: return SuperAimBoosterPrice;
    case PurchasableBoosterBubbleType::RainbowBubble: return RainbowBubbleBoosterPrice;
    case PurchasableBoosterBubbleType::HorizontalBomb: return HorizontalBombBoosterPrice;
    case PurchasableBoosterBubbleType::ColorBomb: return ColorBombBoosterPrice;
    // Shares its result with default, so a kind added to the enum gets the circle bomb's price
    // until it has its own case here and in AmountOf.
    case PurchasableBoosterBubbleType::CircleBomb:
    default: return CircleBombBoosterPrice;
  }
}

int BoosterPrice::AmountOf(PurchasableBoosterBubbleType type) const {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim: return SuperAimBoosterAmount;
    case PurchasableBoosterBubbleType::RainbowBubble: return RainbowBubbleBoosterAmount;
    case PurchasableBoosterBubbleType::HorizontalBomb: return HorizontalBombBoosterAmount;
    case PurchasableBoosterBubbleType::ColorBomb: return ColorBombBoosterAmount;
    case PurchasableBoosterBubbleType::CircleBomb:
    default: return CircleBombBoosterAmount;
  }
}

std::optional<BoosterPrice> ParseBoosterPrice(std::string_view text, const BoosterPrice& base) {
  return ParseRecord(text, kBoosterFields, base);
}
std::optional<SpinWheelTimeData> ParseSpinWheelTimeData(std::string_view text,
                                                        const SpinWheelTimeData& base) {
  return ParseRecord(text, kSpinFields, base);
}
std::optional<ChestRewardOpenData> ParseChestRewardOpenData(std::string_view text,
                                                            const ChestRewardOpenData& base) {
  return ParseRecord(text, kChestFields, base);
}

void GameData::LoadLocalDefaults() {
  // Resetting first makes a repeated call start from the built-in values, not from whatever a
  // remote fetch had put in the records.
  boosterPrice = {};
  spinWheelTimeData = {};
  chestRewardOpenData = {};
  const std::optional<std::string> text = ReadContentText("RemoteDefaults");
  if (!text) return;  // no file: the built-in values
  std::string error;
  const std::optional<nlohmann::json> value = ParseJson(*text, &error);
  if (!value || !value->is_object()) {
    Log::Warning("RemoteDefaults: " + (value ? std::string("not an object") : error) +
                 "; using the built-in defaults");
    return;
  }
  // Generic over the record type, so each key is read with its own table. The current record
  // serves as the base, and a refused one leaves the other two to load normally.
  auto apply = [&](const char* key, auto& record, const auto& fields) {
    if (!value->contains(key)) return;
    auto read = ReadRecord((*value)[key], fields, record);
    if (read) {
      record = *read;
    } else {
      Log::Warning(std::string("RemoteDefaults: ") + key + ": not a record of whole numbers; kept the built-in values");
    }
  };
  apply("booster_price", boosterPrice, kBoosterFields);
  // The key is matched exactly, capital D included.
  apply("spinwheel_time_Data", spinWheelTimeData, kSpinFields);
  apply("chestreward_open_data", chestRewardOpenData, kChestFields);
}

GameData& GameData::Instance() {
  if (instance_) return *instance_;
  // Built on the first call that finds no live instance, and kept until the process ends. Its
  // constructor loads the defaults but does not set instance_, so a component that wakes later
  // still takes over.
  static GameData fallback;  // never attached to an object; holds the defaults
  return fallback;
}

void GameData::Awake() { instance_ = this; }

GameData::~GameData() {
  // Clears the pointer only if it is still this object's: when a newer GameData has already woken,
  // destroying the older one must not unregister it.
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace bg
