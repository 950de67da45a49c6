#pragma once
// The pictures of the home scene and its popups drawn in code: the title's wooden sign, the
// gear of the settings button, the promoted game's icon, the privacy shield and the offer's
// price tag. UI sprites, at the UI's pixels per unit.

#include "platform/render/texture.h"

namespace bg {

class HomeArt {
 public:
  static const Sprite& TitleSign();   // 460 x 250, a wooden sign hung from vines
  static const Sprite& PromoIcon();   // 64, a rounded app icon with a gem
  static const Sprite& Shield();      // 96, green shield with a tick
  static const Sprite& PriceTag();    // 120 x 56, a red tag
  static const Sprite& Cloud();       // 200 x 90, soft white
};

}  // namespace bg
