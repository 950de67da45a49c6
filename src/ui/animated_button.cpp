/*
 * Turns a click into a delayed onClick: the click raises a block, Press starts the animation and
 * the delayed call, and a second routine lowers the block.
 */
#include "ui/animated_button.h"

#include "platform/core/game_object.h"
#include "ui/popup.h"
#include "ui/ui_animator.h"

namespace bg {

namespace {
// A click on a button of a popup that has already acted (or is closing) does nothing.
bool PopupHasActed(GameObject& button) {
  // The nearest popup up the tree decides; a button outside a popup is not held back.
  for (Transform* t = &button.transform(); t; t = t->parent()) {
    if (auto* popup = t->gameObject().GetComponent<Popup>()) return popup->hasActed();
  }
  return false;
}
}  // namespace

void AnimatedButton::Awake() { animator = gameObject().GetComponent<UiAnimator>(); }

void AnimatedButton::OnPointerClick(int pointerButton) {
  if (!Interactable || pointerButton != 0 || blockInput_ || PopupHasActed(gameObject())) return;
  blockInput_ = true;
  Press();
  StartRoutine(Unblock());
}

// Called directly, this skips the Interactable and block checks of OnPointerClick.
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
  // Asked again because each button blocks only itself: another button of the popup may have acted
  // during the delay.
  if (PopupHasActed(gameObject())) co_return;
  onClick.Invoke();
}

}  // namespace bg
