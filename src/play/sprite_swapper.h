#pragma once
// A two-picture toggle for an image (the on/off buttons of popups): shows one sprite or the
// other.

#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace bg {

class Image;

class SpriteSwapper final : public Component {
 public:
  Sprite enabledSprite;
  Sprite disabledSprite;

  // Shows the disabled picture when the enabled one shows, and the enabled one otherwise.
  void SwapSprite();
  void SetEnabled(bool spriteEnabled);
  bool ShowsEnabled() const;

 protected:
  void Awake() override;

 private:
  Image* image_ = nullptr;
};

}  // namespace bg
