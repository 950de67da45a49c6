#pragma once
// The colour-blind setting changed while a level is open: the bubbles on the field and in the
// player's queue, the goal icons and the guide take the look the setting asks for at once.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/signal.h"

namespace bg {

class Shooter;

class ColourMarksFollower : public Component {
 public:
  Ref<bg::Shooter> Shooter;

  // Gives everything in the world that shows a colour bubble the current look.
  void ShowCurrentLook();

 protected:
  void Awake() override;

 private:
  Connection changed_;
};

}  // namespace bg
