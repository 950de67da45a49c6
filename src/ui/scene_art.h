#pragma once
// The pictures of the game scene drawn in code: the backgrounds of the levels, the fox, the
// shooter's ring, the guide's dot, the energy orb, the swap icon and the praise words.

#include <functional>
#include <string>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace bg {

class SceneArt {
 public:
  // World pictures are drawn at this many pixels per world unit (a bubble is one unit).
  static constexpr float kWorldPixelsPerUnit = 128;

  // "meadow", "forest", "pond", "autumn", "snow", "candy" (anything else gets the meadow);
  // 540 x 960 canvas units.
  static const Sprite& Background(const std::string& name);
  static const Sprite& Fox();          // world, about 1.7 units across
  static const Sprite& FoxArms();      // world: the paws holding the shooter
  static const Sprite& ShooterRing();  // world, 1.3 units
  static const Sprite& Dot();          // world, 0.2 units, white (tinted by the guide)
  // world, 0.3 units, white: the guide's dot in the shape of the colour's symbol
  static const Sprite& MarkedDot(ColorBubbleType type);
  static const Sprite& OrbGlass();     // UI, 96 units
  static const Sprite& OrbFill();      // UI, 96 units, drawn Filled from the bottom
  static const Sprite& SwapIcon();     // UI, 56 units
  static const Sprite& ShotsBadge();   // UI, the counter of shots under the shooter
  // UI, the level's top bar: opaque, a deep blue with a gold rim along its lower edge; sliced, so
  // it stretches across any screen width.
  static const Sprite& TopBar();
  // The praise words, steps 0 to 4: "Good!", "Great!", "Excellent!", "Amazing!", "Unbelievable!"
  static const Sprite& Praise(int step);
  static const char* PraiseWord(int step);
  static const Sprite& Banner();       // UI, the ribbon of the level-complete banner
};

// Paints what the first frame does not show (the praise words, say) after it, one picture a
// frame, so the game appears sooner. The jobs hand their pictures to whatever shows them.
class ArtAfterFirstFrame final : public Component {
 public:
  std::vector<std::function<void()>> jobs;

 protected:
  void Update() override;

 private:
  bool firstFrameSeen_ = false;
  size_t next_ = 0;
};

}  // namespace bg
