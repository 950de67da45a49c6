#pragma once
// What a player did on a screen or its popups that the analytics hear of. The screen raises it
// (BaseScreen::Reported), with the level it knows is played; the collectors are connected to it
// in one place (src/app/analytics_wiring.cpp).

namespace bg {

struct ScreenReport {
  enum class What {
    LevelWon,                // `level`: the level played
    LevelLost,               // `level`: the level played
    BubblesBoughtWithCoins,  // the out-of-bubbles offer paid in coins
    BubblesForVideo,         // the out-of-bubbles offer's video started
    LivesBoughtWithCoins,    // the lives refilled for coins
    LifeForVideo,            // the one-life video started
    BoosterUsed,             // `booster`: the PurchasableBoosterBubbleType taken from the stock
    RateUsOpened,            // the map's rating button
    RateUsYes,
    RateUsNo,
    CrossPromotion,          // the home screen's button for the game we promote
  };
  What what;
  int level = 0;
  int booster = 0;
};

}  // namespace bg
