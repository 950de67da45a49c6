#pragma once
// The popups of the home scene and the map's promotions, built in code: "Popups/RateUsPopup",
// "Popups/PrivacyPolicyPopup" and "Popups/OfferPopup".

#include "platform/core/game_object.h"
#include "ui/animated_button.h"

namespace bg {

// Calls `action` on `target` when the button is clicked, for as long as the target lives.
template <class T, class F>
void BindClick(AnimatedButton& button, T& target, F action) {
  Ref<T> ref(target);
  button.onClick.AddListener([ref, action] {
    if (T* t = ref.get()) action(*t);
  });
}

// Registers the three popup paths (again on a second call: the same builders).
void RegisterHomePopupTemplates();

}  // namespace bg
