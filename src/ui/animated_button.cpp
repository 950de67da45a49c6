#include "ui/animated_button.h"

#include "platform/core/game_object.h"
#include "ui/base_screen.h"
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
  // One action at a time on a screen: a tap while another button's click or a popup is under
  // way goes nowhere.
  BaseScreen* screen = BaseScreen::Current(world());
  if (screen && !screen->AcceptsClick(gameObject())) return;
  blockInput_ = true;
  Press();
  StartRoutine(Unblock());
}

void AnimatedButton::Press() {
  if (!isActiveAndEnabled()) return;
  if (animator) animator->SetTrigger("Pressed");
  actionPending_ = true;
  if (BaseScreen* screen = BaseScreen::Current(world())) screen->NoteClick(*this);
  StartRoutine(InvokeLater());
}

Routine AnimatedButton::Unblock() {
  co_await WaitRealtime(kBlockSeconds);
  blockInput_ = false;
}

Routine AnimatedButton::InvokeLater() {
  co_await WaitRealtime(kClickDelay);
  actionPending_ = false;
  if (PopupHasActed(gameObject())) co_return;
  onClick.Invoke();
}

}  // namespace bg
