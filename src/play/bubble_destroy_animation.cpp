/*
 * Shows one praise step per call: the banner sprite, its animation, an effect and a sound, all
 * picked by the same index. Each list is checked against that index separately, so a short one
 * costs only its own part. A step without a particle system of its own gets the shared confetti
 * from Celebrate.
 */
#include "play/bubble_destroy_animation.h"

#include "platform/render/particles.h"
#include "platform/ui/graphic.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "play/particles.h"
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
  ParticleSystem* own = nullptr;
  if (index < textPS.size()) {
    if (GameObject* o = textPS[index].get()) own = o->GetComponent<ParticleSystem>();
  }
  if (own) {
    own->Play();
  } else {
    Celebrate();
  }
  if (index < sounds.size()) PlayFx::PlaySound(sounds[index]);
  // Back to 0 rather than -1, so the next call shows step 1 and step 0 does not return. After step
  // 4, FallingCount reads 0 while LastStep still reads 4.
  if (fallingCount_ == 4) fallingCount_ = 0;
}

// Five showers in the praise colours across the middle of the screen, behind the banner.
void BubbleDestroyAnimation::Celebrate() {
  ParticleField* field = sparks.get();
  Camera* camera = Camera::main(world());
  if (!field || !camera) return;
  const Vec3 mid = camera->ScreenToWorldPoint(
      Vec3(0.5f * static_cast<float>(camera->pixelWidth()), 0.55f * static_cast<float>(camera->pixelHeight()), 0));
  const Color colours[] = {{1, 0.85f, 0.2f, 1}, {1, 0.45f, 0.6f, 1}, {0.45f, 0.8f, 1, 1}, {0.55f, 0.95f, 0.4f, 1},
                           {1, 0.6f, 0.25f, 1}};
  for (int i = 0; i < 5; ++i) {
    // Five bursts at x offsets -3.2, -1.6, 0, 1.6 and 3.2, alternately a little above and below
    // the middle.
    const float x = (static_cast<float>(i) - 2) * 1.6f;
    const float y = (i % 2 == 0 ? 0.5f : -0.4f);
    field->Confetti({mid.x + x, mid.y + y}, colours[i]);
  }
}

}  // namespace bg
