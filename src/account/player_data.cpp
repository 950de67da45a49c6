#include "account/player_data.h"

#include "level/game_configuration.h"
#include "platform/storage/json.h"

namespace bg {

PlayerData PlayerData::Default(const GameConfiguration& config) {
  PlayerData d;
  d.coin = config.InitialCoins;
  d.nextLevel = 1;
  d.boosterList.assign(kNumPurchasableBoosterBubbleTypes, 3);
  return d;
}

std::string PlayerData::ToJson() const {
  std::string s = "{\"coin\":" + std::to_string(coin) + ",\"nextLevel\":" + std::to_string(nextLevel) +
                  ",\"boosterList\":[";
  for (size_t i = 0; i < boosterList.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(boosterList[i]);
  }
  return s + "]}";
}

std::optional<PlayerData> PlayerData::FromJson(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<PlayerData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return fail(parseError);
  if (!root->is_object()) return fail("not a JSON object");
  PlayerData d;
  auto coin = JsonInt(*root, "coin");
  if (!coin) return fail("\"coin\" missing or not a whole number");
  d.coin = *coin;
  auto next = JsonInt(*root, "nextLevel");
  if (!next || *next < 1) return fail("\"nextLevel\" missing or not a level number");
  d.nextLevel = *next;
  auto list = root->find("boosterList");
  if (list == root->end() || !list->is_array()) return fail("\"boosterList\" missing or not a list");
  for (const auto& v : *list) {
    if (!v.is_number_integer()) return fail("\"boosterList\" holds something other than whole numbers");
    auto n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return fail("\"boosterList\" holds a number out of range");
    d.boosterList.push_back(static_cast<int>(n));
  }
  if (d.boosterList.size() < static_cast<size_t>(kNumPurchasableBoosterBubbleTypes)) {
    return fail("\"boosterList\" holds fewer than five counts");
  }
  if (error) error->clear();
  return d;
}

}  // namespace bg
