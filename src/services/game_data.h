#pragma once
// The three tuning records that remote configuration may replace at run time: booster pack sizes
// and prices, the spin-wheel timing and the level-chest interval. Until a fetch succeeds they
// hold the local defaults (content "RemoteDefaults" when present, else the values below).

#include <optional>
#include <string_view>

#include "level/bubble_types.h"
#include "platform/core/component.h"

namespace bg {

// The game's own ranges for the remote values; a record with a value outside is refused whole.
inline constexpr int kMaxRemoteBoosterPack = 99;
inline constexpr int kMaxRemoteBoosterPrice = 1'000'000;
inline constexpr int kMaxRemoteSpinWaitHours = 24 * 30;
inline constexpr int kMaxRemoteChestInterval = 1000;

struct BoosterPrice {
  int SuperAimBoosterAmount = 1;
  int SuperAimBoosterPrice = 20;
  int RainbowBubbleBoosterAmount = 1;
  int RainbowBubbleBoosterPrice = 30;
  int HorizontalBombBoosterAmount = 1;
  int HorizontalBombBoosterPrice = 40;
  int CircleBombBoosterAmount = 1;
  int CircleBombBoosterPrice = 40;
  int ColorBombBoosterAmount = 1;
  int ColorBombBoosterPrice = 50;

  // The price and pack size of one kind; kinds past the last use the circle bomb's, as the shop
  // always has.
  int PriceOf(PurchasableBoosterBubbleType type) const;
  int AmountOf(PurchasableBoosterBubbleType type) const;
};

struct SpinWheelTimeData {
  int NextSpinTime = 24;        // hours from one free spin to the next
  int ReduceSpinwheelTime = 2;  // hours an ad takes off the wait
};

struct ChestRewardOpenData {
  int ChestOpenLevelInterval = 10;
};

// Records from their JSON text (an object whose members carry the field names exactly, with
// whole-number values in the ranges above: a price or pack of at least 1). nullopt for empty
// text or anything that is not such a record; a member that is missing keeps the value of
// `base`.
std::optional<BoosterPrice> ParseBoosterPrice(std::string_view text, const BoosterPrice& base = {});
std::optional<SpinWheelTimeData> ParseSpinWheelTimeData(std::string_view text,
                                                        const SpinWheelTimeData& base = {});
std::optional<ChestRewardOpenData> ParseChestRewardOpenData(std::string_view text,
                                                            const ChestRewardOpenData& base = {});

class GameData : public Component {
 public:
  BoosterPrice boosterPrice;
  SpinWheelTimeData spinWheelTimeData;
  ChestRewardOpenData chestRewardOpenData;

  // The live instance; when no scene has one, a process-wide holder of the local defaults, so
  // readers always get a record.
  static GameData& Instance();
  static GameData* Current() { return instance_; }

  // The local defaults: content "RemoteDefaults" ({"booster_price": {...},
  // "spinwheel_time_Data": {...}, "chestreward_open_data": {...}}) over the built-in values.
  void LoadLocalDefaults();

  GameData() { LoadLocalDefaults(); }
  ~GameData() override;

 protected:
  void Awake() override;

 private:
  static inline GameData* instance_ = nullptr;
};

}  // namespace bg
