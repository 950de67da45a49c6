#pragma once
// The prize wheel and the level chest, drawn in code once and shared, at the UI's two texture
// pixels per canvas unit.

#include "platform/render/texture.h"

namespace bg {

struct WheelChestArt {
  static constexpr float kWheelSize = 440;  // canvas units across
  // Eight wedges in warm and cool colours under a gold rim with lamps. Segment i's middle is
  // at 90 - 45 i degrees (counter-clockwise from the right), so a turn of 45 i brings it to
  // the pointer at the top.
  static const Sprite& Wheel();
  static const Sprite& Pointer();  // 64 x 84, the red pin over the top of the wheel
  static const Sprite& Hub();      // 96, the gold cap in the middle
  static const Sprite& Stand();    // 300 x 120, the wooden foot under the wheel
  static const Sprite& Chest(bool open);  // 220 x 200
};

}  // namespace bg
