#pragma once
// Keeps a popup inside the screen's safe area on every screen shape: its dialog (the panel and
// its title ribbon) and every button of it, the close button in its corner included. A popup
// laid out for the reference screen that would reach past an edge, or under a notch or a home
// bar, is shown smaller, scaled about the screen's centre; one that fits keeps its size.
//
// The popup's open and close animations scale the root to FitScale() instead of 1; a change of
// the screen's size or insets while it is open fits it again.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace bg {

class RectTransform;

class PopupFit final : public Component {
 public:
  // Canvas units kept clear between a control and the safe area's edges.
  static constexpr float kMargin = 8;

  // The root scale (at most 1) at which the dialog and its buttons fit, measured now.
  float Refit();
  float fitScale() const { return fit_; }

  // The parts of a popup that must be on the screen: the dialog's panel ("Body") and title
  // ("Ribbon") and every button under the root, shown or not yet shown.
  static void CollectControls(GameObject& root, std::vector<RectTransform*>& out);
  // Each of them outside the safe area as drawn now, one line each ("CloseButton 18 units past
  // the right edge"); empty when all are inside.
  static std::vector<std::string> ControlsOutsideSafeArea(GameObject& root);

 protected:
  void LateUpdate() override;

 private:
  float fit_ = 1;
  bool measured_ = false;
  Vec2 canvas_;
  float top_ = 0, bottom_ = 0;
};

}  // namespace bg
