#include "ui/animated_button.h"

#include "platform/core/game_object.h"
#include "ui/ui_animator.h"

namespace bg {

void AnimatedButton::Awake() { animator = gameObject().GetComponent<UiAnimator>(); }

void AnimatedButton::OnPointerClick(int pointerButton) {
  if (!Interactable || pointerButton != 0 || blockInput_) return;
  blockInput_ = true;
  Press();
  StartRoutine(Unblock());
}

void AnimatedButton::Press() {
  if (!isActiveAndEnabled()) return;
  if (animator) animator->SetTrigger("Pressed");
  StartRoutine(InvokeLater());
}

Routine AnimatedButton::Unblock() {
  co_await WaitRealtime(kBlockSeconds);
  blockInput_ = false;
}

Routine AnimatedButton::InvokeLater() {
  co_await WaitRealtime(kClickDelay);
  onClick.Invoke();
}

}  // namespace bg
