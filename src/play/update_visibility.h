#pragma once

#include "platform/core/component.h"

namespace bg {

// On the body of every bubble: whether it is on screen (in the main camera's view), for the
// colour bombs, which leave bubbles scrolled out of sight alone.
class UpdateVisibility final : public Component {
 public:
  bool Visible = true;

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Refresh();
};

}  // namespace bg
