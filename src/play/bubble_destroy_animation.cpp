#include "play/bubble_destroy_animation.h"

#include "platform/render/particles.h"
#include "platform/ui/graphic.h"
#include "play/play_fx.h"

namespace bg {

// ------------------------------------------------------------------------------- praise

void BubbleDestroyAnimation::ApplyFallingEffect() {
  ++fallingCount_;
  const int step = fallingCount_;
  lastStep_ = step;
  const auto index = static_cast<size_t>(step);
  if (GameObject* banner = currentSprite.get(); banner && index < spriteList.size()) {
    if (auto* image = banner->GetComponent<Image>()) image->sprite = spriteList[index];
  }
  PlayFx::PlayState(textAnimator.get(), "PlayAnimation");
  if (index < textPS.size()) {
    if (GameObject* o = textPS[index].get()) {
      if (auto* ps = o->GetComponent<ParticleSystem>()) ps->Play();
    }
  }
  if (index < sounds.size()) PlayFx::PlaySound(sounds[index]);
  if (fallingCount_ == 4) fallingCount_ = 0;
}

}  // namespace bg
