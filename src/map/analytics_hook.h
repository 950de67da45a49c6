#pragma once
// The analytics events of the home scene's buttons and popups (the rating prompt, the
// cross-promotion button), reported by name through one signal. The analytics service connects
// to it when it is there; until then nobody listens and reporting costs nothing.

#include <string_view>

#include "platform/core/signal.h"

namespace bg {

namespace HomeEventNames {
inline constexpr std::string_view RateUsYesButtonClicked = "Rate_Us_Yes_Button_Clicked";
inline constexpr std::string_view RateUsNoButtonClicked = "Rate_Us_No_Button_Clicked";
inline constexpr std::string_view CrossPromotionButtonClicked = "CrossPromotion_Button_Clicked";
}  // namespace HomeEventNames

inline Signal<std::string_view>& HomeAnalyticsEvents() {
  static Signal<std::string_view> events;
  return events;
}

}  // namespace bg
