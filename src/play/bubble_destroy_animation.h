#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/texture.h"

namespace bg {

class ParticleField;

// The praise banner after a big match made bubbles fall: five steps, the first shown once per
// visit to the game scene (0, 1, 2, 3, 4, 1, 2, 3, 4, 1, ...).
class BubbleDestroyAnimation final : public Component {
 public:
  ObjRef currentSprite;  // the banner image
  ObjRef textAnimator;   // the banner's animator
  // Per praise step (at least five each, steps 0 to 4); missing entries skip that visual.
  std::vector<Sprite> spriteList;
  std::vector<ObjRef> textPS;
  std::vector<std::string> sounds;
  // Showers of sparks around the middle of the screen with every praise (a step with its own
  // effect in textPS shows that instead).
  Ref<ParticleField> sparks;

  void ApplyFallingEffect();
  // The step shown last (-1 before the first praise).
  int LastStep() const { return lastStep_; }
  int FallingCount() const { return fallingCount_; }

 private:
  void Celebrate();
  int fallingCount_ = -1;
  int lastStep_ = -1;
};

}  // namespace bg
