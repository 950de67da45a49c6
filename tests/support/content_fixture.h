#pragma once
// The set-up a scene test shares: an empty in-memory store, a manual clock, a content folder of
// the test's own in place of the shipped one (an empty levels/ folder and a small game
// configuration, removed again afterwards) and the popup templates. The test's own levels go
// into `dir / "levels"`.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/resources.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "ui/popup_templates.h"

namespace bg::test {

class ContentFixture : public ::testing::Test {
 protected:
  // `folderPrefix` names the test's folders in the temporary directory ("bg_flow_").
  explicit ContentFixture(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

  void SetUp() override {
    Preferences::SetStore(&prefs);
    Clock::SetCurrent(&clock);
    dir = std::filesystem::temp_directory_path() /
          (folderPrefix_ + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir / "levels");
    SetContentRoot(dir);
    std::ofstream(dir / "gameconfiguration.json")
        << R"({"syncDataLevelGap": 3, "defaultBubbleScore": 10, "maxLives": 5, "timeToNextLife": 1200,
              "livesRefillCost": 100, "initialCoins": 250, "numExtraBubbles": 5, "extraBubblesCost": 90,
              "rewardedAdCoins": 25,
              "iapItems": [{"storeId": "coins_pack_1", "numCoins": 500, "coinIcon": "VerySmall"}]})";
    RegisterPopupTemplates();
  }
  void TearDown() override {
    Resources::ClearTemplates();
    SetContentRoot({});
    std::filesystem::remove_all(dir);
    Clock::SetCurrent(nullptr);
    Preferences::SetStore(nullptr);
  }

  MemoryPreferences prefs;
  ManualClock clock;
  std::filesystem::path dir;

 private:
  std::string folderPrefix_;
  static inline int counter = 0;
};

}  // namespace bg::test
