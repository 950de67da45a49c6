/*
 * Runs a popup's life from the lookup of its animator to its one close, where closing_ is set
 * before OnClose fires so that a listener calling Close again returns at once.
 */
#include "ui/popup.h"

#include "platform/core/world.h"
#include "ui/base_screen.h"
#include "ui/ui_animator.h"

namespace bg {

void Popup::Awake() { animator = gameObject().GetComponent<UiAnimator>(); }

void Popup::Start() { OnOpen.Invoke(); }

bool Popup::TakeAction() {
  if (acted_ || closing_) return false;
  acted_ = true;
  return true;
}

void Popup::Close() {
  if (closing_) return;
  closing_ = true;
  OnClose.Invoke();
  if (BaseScreen* screen = ParentScreen.get()) screen->ClosePopup();
  if (animator) {
    animator->Play("Close");
    world().Destroy(gameObject(), kCloseAnimationSeconds);
  } else {
    world().Destroy(gameObject());
  }
}

}  // namespace bg
