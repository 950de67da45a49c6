#pragma once
// The player record: progress and booster stock, kept together as one JSON value under
// "PlayerData" and sent to the cloud save as it is.
//   {"coin":250,"nextLevel":12,"boosterList":[3,0,1,3,2]}
// A record whose progress the player reset carries how many times it was reset:
//   {"coin":250,"nextLevel":1,"boosterList":[3,0,1,3,2],"progressResets":1}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/bubble_types.h"

namespace bg {

struct GameConfiguration;

struct PlayerData {
  // A record never carries more booster counts than this (there are five kinds today).
  static constexpr size_t kMaxBoosterKinds = 64;

  int coin = 0;       // travels with the record; the balance shown is "num_coins"
  int nextLevel = 1;  // the first level not yet won
  std::vector<int> boosterList;  // stock by PurchasableBoosterBubbleType
  // How often the player reset their progress. Records of different counts are not merged: the
  // one reset more often holds the progress made since the last reset, whatever the other's
  // level, so a reset is never undone by a copy made before it.
  int progressResets = 0;

  static PlayerData Default(const GameConfiguration& config);

  // Compact JSON, members in the order above.
  std::string ToJson() const;
  // The record from its JSON, or nullopt with `error` set when the text is not a usable record
  // (not JSON, not an object, a member missing or of the wrong type, nextLevel below 1, fewer
  // than five booster counts, a progress-reset count that is not a whole number from 0 up).
  static std::optional<PlayerData> FromJson(std::string_view text, std::string* error = nullptr);

  // Whether every figure of a record that came from outside the device (the cloud copy) lies
  // in the game's own ranges (account/record_limits.h): coins 0..kMaxCoins, the next level
  // 1..kMaxRecordNextLevel, each booster count 0..kMaxBoosterStock. FromJson keeps a figure
  // outside at the nearest end; such a record is damaged and must not be taken at all. False
  // with `error` naming the figure (also for a text FromJson refuses).
  static bool InGameRanges(std::string_view text, std::string* error = nullptr);

  // What can still be read from a record that FromJson refuses (damaged or cut short): each
  // member that is found whole and in range, taken from `fallback` otherwise. `read` (when
  // given) says which were found.
  struct Salvage {
    bool coin = false, nextLevel = false;
    int boosters = 0;  // how many booster counts were readable
  };
  static PlayerData Recover(std::string_view text, const PlayerData& fallback, Salvage* read = nullptr);

  bool operator==(const PlayerData&) const = default;
};

}  // namespace bg
