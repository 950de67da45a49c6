#pragma once
// The popups of the home scene and the map's promotions, built in code: "Popups/RateUsPopup",
// "Popups/PrivacyPolicyPopup" and "Popups/OfferPopup".

namespace bg {

// Registers the three popup paths (again on a second call: the same builders).
void RegisterHomePopupTemplates();

}  // namespace bg
