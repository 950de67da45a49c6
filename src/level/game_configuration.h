#pragma once
// The shared tuning record (content/game_configuration.json). One instance is loaded at
// start-up; every component that needs it holds a reference to the same record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bg {

enum class CoinIcon : int32_t { VerySmall = 0, Small = 1, MediumSmall = 2, MediumLarge = 3, Large = 4, VeryLarge = 5 };

// One coin pack of the shop.
struct IapItem {
  std::string StoreId;
  int NumCoins = 0;
  int Discount = 0;  // percent on the badge; 0 or less hides the badge
  bool MostPopular = false;
  bool BestValue = false;
  bg::CoinIcon CoinIcon = bg::CoinIcon::VerySmall;
  int Boosters = 0;    // of every booster kind, credited with the coins (0 to 99)
  bool Offer = false;  // the map's special offer: bought from its own popup, not a shop row
};

struct GameConfiguration {
  int SyncDataLevelGap = 1;     // cloud upload after every N-th won level (positive)
  int DefaultBubbleScore = 10;  // points per bubble that pops or falls
  int MaxLives = 5;
  int TimeToNextLife = 1200;    // seconds for one life to refill
  int LivesRefillCost = 100;
  int InitialCoins = 100;
  int NumExtraBubbles = 5;
  int ExtraBubblesCost = 100;
  int RewardedAdCoins = 25;
  std::vector<IapItem> IapItems;
};

// Reads the tuning record from its JSON text. On a fault `error` gets a line naming `fileName`
// and the field, and false is returned; `out` is then left as it was.
bool ParseGameConfiguration(std::string_view text, std::string_view fileName,
                            GameConfiguration& out, std::string& error);

// The record from content ("GameConfiguration", i.e. content/game_configuration.json). A missing
// or broken file is logged and gives the built-in values above, so the game still starts.
GameConfiguration LoadGameConfiguration();

}  // namespace bg
