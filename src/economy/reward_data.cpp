/*
 * Turns the daily reward table's JSON into typed records and refuses the whole table at the first
 * fault. LoadRewardData fetches the text and passes it to ParseRewardData, which checks the root
 * and runs ReadReward on each entry. A fault travels back up as false with its error text and is
 * logged in LoadRewardData, so a caller gets either all days or none.
 */
#include "economy/reward_data.h"

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kResource = "DailyRewards";
constexpr std::string_view kFileName = "content/dailyrewards.json";
constexpr size_t kMaxSpriteName = 64;

// Returns false so that a check can set the error and leave in a single return statement.
bool Fail(std::string& error, std::string_view file, const std::string& field, const std::string& what) {
  error = std::string(file) + ": " + field + ": " + what;
  return false;
}

// An absent key counts as success and leaves `out` at its default; false means the key is there
// but is not a boolean.
bool ReadFlag(const Json& v, const char* key, bool& out) {
  if (!v.contains(key)) return true;
  auto b = JsonBool(v, key);
  if (!b) return false;
  out = *b;
  return true;
}

bool ReadReward(const Json& v, const std::string& field, std::string_view file, Reward& reward, std::string& error) {
  if (!v.is_object()) return Fail(error, file, field, "must be an object");
  // Unknown keys are refused so that a misspelt optional one, such as "isCoinRewards", is reported
  // instead of quietly leaving its default in place.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    if (k != "rewardSprite" && k != "isCoinReward" && k != "coinAmount" && k != "isBoosterReward" &&
        k != "booster" && k != "boosterAmount") {
      return Fail(error, file, field + "." + k, "unknown field");
    }
  }
  if (v.contains("rewardSprite")) {
    auto sprite = JsonStringAtMost(v, "rewardSprite", kMaxSpriteName);
    if (!sprite) return Fail(error, file, field + ".rewardSprite", "must be a text of at most 64 bytes");
    reward.rewardSprite = *sprite;
  }
  if (!ReadFlag(v, "isCoinReward", reward.isCoinReward)) {
    return Fail(error, file, field + ".isCoinReward", "must be true or false");
  }
  if (!ReadFlag(v, "isBoosterReward", reward.isBoosterReward)) {
    return Fail(error, file, field + ".isBoosterReward", "must be true or false");
  }
  // The amount is required and range-checked only under its flag; without the flag, a coinAmount
  // in the file is ignored and the field stays 0. The two flags are independent, so one entry may
  // set both or neither.
  if (reward.isCoinReward) {
    auto coins = JsonIntIn(v, "coinAmount", 1, kMaxRewardCoins);
    if (!coins) {
      return Fail(error, file, field + ".coinAmount",
                  "must be a whole number from 1 to " + std::to_string(kMaxRewardCoins));
    }
    reward.coinAmount = *coins;
  }
  if (reward.isBoosterReward) {
    auto name = JsonStringAtMost(v, "booster", kMaxSpriteName);
    // A missing, overlong or unknown name ends as an empty type, so one message covers all three.
    auto type = name ? ParsePurchasableBoosterBubbleType(*name) : std::nullopt;
    if (!type) {
      return Fail(error, file, field + ".booster",
                  "must be one of SuperAim, RainbowBubble, HorizontalBomb, CircleBomb, ColorBomb");
    }
    reward.booster = *type;
    auto amount = JsonIntIn(v, "boosterAmount", 1, kMaxRewardBoosters);
    if (!amount) {
      return Fail(error, file, field + ".boosterAmount",
                  "must be a whole number from 1 to " + std::to_string(kMaxRewardBoosters));
    }
    reward.boosterAmount = *amount;
  }
  return true;
}

}  // namespace

bool ParseRewardData(std::string_view text, std::string_view fileName, RewardData& out, std::string& error) {
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return Fail(error, fileName, "(file)", "not valid JSON: " + parseError);
  if (!root->is_object()) return Fail(error, fileName, "(file)", "must be a JSON object");
  for (auto it = root->begin(); it != root->end(); ++it) {
    if (it.key() != "rewardData") return Fail(error, fileName, it.key(), "unknown field");
  }
  const Json* days = JsonArrayAtMost(*root, "rewardData", kMaxRewardDays);
  if (!days) {
    return Fail(error, fileName, "rewardData",
                "missing, not a list or longer than " + std::to_string(kMaxRewardDays) + " days");
  }
  // Filled separately and moved into `out` at the end, so a fault in a later day leaves the
  // caller's table untouched.
  RewardData table;
  for (size_t i = 0; i < days->size(); ++i) {
    Reward reward;
    // The index in the message counts from 0: a fault in day 3 is reported as rewardData[2].
    if (!ReadReward((*days)[i], "rewardData[" + std::to_string(i) + "]", fileName, reward, error)) return false;
    table.rewardData.push_back(std::move(reward));
  }
  out = std::move(table);
  return true;
}

RewardData LoadRewardData() {
  RewardData table;
  auto text = ReadContentText(kResource);
  if (!text) {
    Log::Error(std::string(kFileName) + ": (file): missing; the daily rewards give nothing");
    return table;
  }
  std::string error;
  if (!ParseRewardData(*text, kFileName, table, error)) {
    Log::Error(error + "; the daily rewards give nothing");
    return {};
  }
  return table;
}

}  // namespace bg
