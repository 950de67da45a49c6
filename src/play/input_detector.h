#pragma once
// Decides on each new press whether it is a tap on the swap icon, the energy orb or the next
// bubble (handed to PlayerBubbles) or the start of an aim. It must run before the shooter in
// the frame (create it first): the shooter, switched off after every release, is switched on
// here in time for the press that starts the next aim.

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace bg {

class PlayField;
class PlayerBubbles;
class Shooter;

class InputDetector final : public Component {
 public:
  Ref<PlayField> playField;
  Ref<PlayerBubbles> playerBubbles;
  Ref<Shooter> shooter;
  ObjRef swapBubblesIcon;
  ObjRef energyOrb;

 protected:
  void Start() override;
  void Update() override;

 private:
  void HandlePress(Vec2 screenPoint);
};

}  // namespace bg
