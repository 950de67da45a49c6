/*
 * Toggles an image between two sprites; the image's own sprite is the record of which one shows.
 */
#include "play/sprite_swapper.h"

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"

namespace bg {

void SpriteSwapper::Awake() { image_ = gameObject().GetComponent<Image>(); }

bool SpriteSwapper::ShowsEnabled() const {
  // Both parts are compared, since two sprites may share a texture and differ in the rectangle.
  return image_ && image_->sprite.texture == enabledSprite.texture && image_->sprite.rect == enabledSprite.rect;
}

void SpriteSwapper::SwapSprite() {
  if (!image_) return;
  image_->sprite = ShowsEnabled() ? disabledSprite : enabledSprite;
}

void SpriteSwapper::SetEnabled(bool spriteEnabled) {
  if (image_) image_->sprite = spriteEnabled ? enabledSprite : disabledSprite;
}

}  // namespace bg
