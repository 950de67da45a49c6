#pragma once

#include "platform/core/component.h"

namespace bg {

class Level;
class World;

// On the body of every bubble: whether it is on screen (in the main camera's view), for the
// colour bombs, which leave bubbles scrolled out of sight alone.
class UpdateVisibility final : public Component {
 public:
  bool Visible = true;

  // Brings the on-screen flag of every colour bubble of the grid up to date at once (the
  // colour bombs call it before they pick their bubbles; a per-frame check of every bubble
  // would cost more than it tells).
  static void RefreshGrid(World& world, const Level& level);

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Refresh();
};

}  // namespace bg
