/*
 * Puts a score on two texts, holds it for textDuration, then fades both and gives the object back
 * to its pool. Enabling restarts this cycle, so a reused object starts opaque.
 */
#include "play/score_text.h"

#include "level/object_pool.h"
#include "platform/core/world.h"
#include "platform/tween/tweens.h"
#include "platform/ui/graphic.h"

namespace bg {

// ------------------------------------------------------------------------------- ScoreText

void ScoreText::OnEnable() {
  accTime_ = 0;
  fading_ = false;
  SetAlpha(1);
}

void ScoreText::SetAlpha(float a) {
  alpha_ = a;
  for (const ObjRef* r : {&scoreText, &scoreTextBorder}) {
    if (GameObject* o = r->get()) {
      if (auto* t = o->GetComponent<Graphic>()) t->color.a = a;
    }
  }
}

void ScoreText::Initialize(int score) {
  shown_ = std::to_string(score);
  for (const ObjRef* r : {&scoreText, &scoreTextBorder}) {
    if (GameObject* o = r->get()) {
      if (auto* t = o->GetComponent<Text>()) t->text = shown_;
    }
  }
}

void ScoreText::Update() {
  // Keeps a second fade from starting while one runs. With the defaults the number is gone after
  // about 1.2 seconds.
  if (fading_) return;
  accTime_ += world().time.deltaTime;
  if (accTime_ < textDuration) return;
  accTime_ = 0;
  fading_ = true;
  Tweens::Of(world())
      .Fade(gameObject(), [this] { return alpha_; }, [this](float a) { SetAlpha(a); }, 0.f, fadeDuration)
      .OnComplete([this] {
        // An object the pool does not take back is switched off instead.
        if (!ObjectPool::ReturnToPool(gameObject())) gameObject().SetActive(false);
      });
}

}  // namespace bg
