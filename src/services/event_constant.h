/*
 * Gathers in one place the text that goes out as event and parameter names, so that callers share
 * one spelling. Each entry is a compile-time view of a string literal, so using it copies nothing
 * and it stays valid for the whole run.
 */
#pragma once
// The names of the named analytics events and of their parameters.

#include <string_view>

namespace bg {

// Never instantiated: the deleted constructor leaves it a plain scope for its constants. A new
// value has to begin with a letter and hold only letters, digits and underscores, since the sender
// in firebase_manager.cpp drops an event whose name breaks that rule.
struct EventConstant {
  EventConstant() = delete;
  static constexpr std::string_view ShowInterstitialAd = "Show_Interstitial_Ad";
  static constexpr std::string_view FailToShowInterstitialAd = "Fail_To_Show_Interstitial";
  static constexpr std::string_view ShowVideoAd = "Show_Video_Ad";
  static constexpr std::string_view FailToShowVideoAd = "Fail_To_Show_VideoAd";
  static constexpr std::string_view LevelWin = "Level_Win";
  static constexpr std::string_view LevelNo = "Level_No";
  static constexpr std::string_view LevelFail = "Level_Fail";
  static constexpr std::string_view CollectDailyRewards = "Collect_Daily_Rewards";
  static constexpr std::string_view DailyRewardNumber = "Reward_Number";
  static constexpr std::string_view StartSpin = "Start_Spin";
  // The text is what gets sent, and it need not match the identifier: renaming the identifier
  // changes nothing outside the program, while editing the text makes a different event.
  static constexpr std::string_view SpinWheelReduceButtonClicked = "Reduce_Time_With_Ad_On_Spinwheel";
  static constexpr std::string_view RateUsButtonClicked = "Rate_Us_Button_Clicked";
  static constexpr std::string_view RateUsYesButtonClicked = "Rate_Us_Yes_Button_Clicked";
  static constexpr std::string_view RateUsNoButtonClicked = "Rate_Us_No_Button_Clicked";
  static constexpr std::string_view WatchAdRewardCollected = "Watch_Ad_Reward_Collect";
  static constexpr std::string_view WatchAdRewardNumber = "Watch_Ad_Reward_Number";
  static constexpr std::string_view GiftBoxCollected = "GiftBox_Collected";
  static constexpr std::string_view GiftBoxCollectedLevelNumber = "GiftBox_Collected_Level_No";
  static constexpr std::string_view PurchaseBubbleViaCoin = "Purchase_Bubble_with_Coin";
  static constexpr std::string_view PurchaseBubbleViaAd = "Purchase_Bubble_with_ad";
  static constexpr std::string_view PurchaseLifeViaCoin = "Purchase_Life_with_Coin";
  static constexpr std::string_view PurchaseLifeViaAd = "Purchase_Life_with_ad";
  // BoosterUseEventName chooses among the five Use names by booster type.
  static constexpr std::string_view UseAimBooster = "Use_Aim_Booster";
  static constexpr std::string_view UseCircleBomb = "Use_Circle_Bomb";
  static constexpr std::string_view UseRainbowBubble = "Use_Rainbow_Bubble";
  static constexpr std::string_view UseHorizontalBomb = "Use_Horizontal_Bomb";
  static constexpr std::string_view UseColorBomb = "Use_Color_Bomb";
  static constexpr std::string_view CrossPromotionButtonClicked = "CrossPromotion_Button_Clicked";
};

}  // namespace bg
