/*
 * Turns the JSON text of the tuning record into a GameConfiguration and refuses anything it does
 * not recognise. The loader fetches the text and hands it to the parser, which checks the
 * top-level names, reads the integers through a table and then reads the shop items one by one.
 * The first fault ends the parse with a single message giving file, field and reason. Values
 * gather in a local record that reaches the caller only after the last check, which is what lets
 * the loader fall back to the built-in values.
 */
#include "level/game_configuration.h"

#include <array>

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// The position of a name is its CoinIcon value, so the order must match the enum: "Large" at index
// 4 becomes CoinIcon::Large.
constexpr std::array<std::string_view, 6> kCoinIconNames = {"VerySmall",   "Small", "MediumSmall",
                                                            "MediumLarge", "Large", "VeryLarge"};

struct IntField {
  const char* key;
  int GameConfiguration::*member;
};
// Each row both makes its key known and makes it required, so a field added here must also be
// present in the content file. The array length has to grow with the rows.
constexpr std::array<IntField, 9> kIntFields = {{
    {"syncDataLevelGap", &GameConfiguration::SyncDataLevelGap},
    {"defaultBubbleScore", &GameConfiguration::DefaultBubbleScore},
    {"maxLives", &GameConfiguration::MaxLives},
    {"timeToNextLife", &GameConfiguration::TimeToNextLife},
    {"livesRefillCost", &GameConfiguration::LivesRefillCost},
    {"initialCoins", &GameConfiguration::InitialCoins},
    {"numExtraBubbles", &GameConfiguration::NumExtraBubbles},
    {"extraBubblesCost", &GameConfiguration::ExtraBubblesCost},
    {"rewardedAdCoins", &GameConfiguration::RewardedAdCoins},
}};

bool Fail(std::string& error, std::string_view file, const std::string& field, const std::string& what) {
  error = std::string(file) + ": " + field + ": " + what;
  return false;
}

// On failure `item` may be partly filled; the caller drops it.
bool ReadIapItem(const Json& v, const std::string& field, std::string_view file, IapItem& item,
                 std::string& error) {
  if (!v.is_object()) return Fail(error, file, field, "must be an object");
  // Names are checked first, so a misspelt optional key is reported instead of quietly leaving its
  // default in place.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    if (k != "storeId" && k != "numCoins" && k != "discount" && k != "mostPopular" && k != "bestValue" &&
        k != "coinIcon" && k != "boosters" && k != "offer") {
      return Fail(error, file, field + "." + k, "unknown field");
    }
  }
  auto id = JsonString(v, "storeId");
  if (!id || id->empty()) return Fail(error, file, field + ".storeId", "missing or not a text");
  item.StoreId = *id;
  auto coins = JsonInt(v, "numCoins");
  if (!coins || *coins <= 0) return Fail(error, file, field + ".numCoins", "must be a positive whole number");
  item.NumCoins = *coins;
  if (v.contains("discount")) {
    auto d = JsonInt(v, "discount");
    if (!d) return Fail(error, file, field + ".discount", "must be a whole number");
    item.Discount = *d;
  }
  if (v.contains("boosters")) {
    auto n = JsonIntIn(v, "boosters", 0, 99);
    if (!n) return Fail(error, file, field + ".boosters", "must be a whole number from 0 to 99");
    item.Boosters = *n;
  }
  // An absent flag keeps its default of false; one that is present must be a real boolean.
  for (auto [key, member] : {std::pair{"mostPopular", &IapItem::MostPopular}, std::pair{"bestValue", &IapItem::BestValue},
                             std::pair{"offer", &IapItem::Offer}}) {
    if (!v.contains(key)) continue;
    auto b = JsonBool(v, key);
    if (!b) return Fail(error, file, field + "." + key, "must be true or false");
    item.*member = *b;
  }
  if (v.contains("coinIcon")) {
    auto icon = JsonString(v, "coinIcon");
    bool found = false;
    // When the value is not a text, `icon` is empty and the loop never runs, which ends in the
    // same error as an unknown name.
    for (size_t i = 0; icon && i < kCoinIconNames.size(); ++i) {
      if (kCoinIconNames[i] == *icon) {
        item.CoinIcon = static_cast<CoinIcon>(i);
        found = true;
      }
    }
    if (!found) return Fail(error, file, field + ".coinIcon", "must be one of VerySmall, Small, MediumSmall, MediumLarge, Large, VeryLarge");
  }
  return true;
}

}  // namespace

bool ParseGameConfiguration(std::string_view text, std::string_view fileName, GameConfiguration& out,
                            std::string& error) {
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return Fail(error, fileName, "(file)", "not valid JSON: " + parseError);
  if (!root->is_object()) return Fail(error, fileName, "(file)", "must be a JSON object");
  GameConfiguration config;
  for (auto it = root->begin(); it != root->end(); ++it) {
    bool known = it.key() == "iapItems";
    for (const auto& f : kIntFields) known = known || it.key() == f.key;
    if (!known) return Fail(error, fileName, it.key(), "unknown field");
  }
  for (const auto& f : kIntFields) {
    auto v = JsonInt(*root, f.key);
    // JsonInt comes back empty for an absent key as well as a wrong type, so contains() picks the
    // wording.
    if (!v) return Fail(error, fileName, f.key, root->contains(f.key) ? "must be a whole number" : "missing");
    config.*f.member = *v;
  }
  if (config.SyncDataLevelGap <= 0) return Fail(error, fileName, "syncDataLevelGap", "must be positive");
  auto items = root->find("iapItems");
  // The list must be present but may be empty, which gives a record without coin packs.
  if (items == root->end() || !items->is_array()) return Fail(error, fileName, "iapItems", "missing or not a list");
  for (size_t i = 0; i < items->size(); ++i) {
    IapItem item;
    // ReadIapItem has already written the message, with the index in its field path, so it is
    // passed on unchanged.
    if (!ReadIapItem((*items)[i], "iapItems[" + std::to_string(i) + "]", fileName, item, error)) return false;
    config.IapItems.push_back(std::move(item));
  }
  out = std::move(config);
  return true;
}

GameConfiguration LoadGameConfiguration() {
  GameConfiguration config;
  constexpr std::string_view kPath = "GameConfiguration";
  auto text = ReadContentText(kPath);
  if (!text) {
    Log::Error("content/gameconfiguration.json: (file): missing; using the built-in tuning values");
    return config;
  }
  std::string error;
  // A failed parse leaves `config` at its defaults, so both outcomes can share the return below.
  if (!ParseGameConfiguration(*text, "content/gameconfiguration.json", config, error)) {
    Log::Error(error + "; using the built-in tuning values");
  }
  return config;
}

}  // namespace bg
