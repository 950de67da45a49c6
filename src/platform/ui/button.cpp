/*
 * Sends taps and presses from code through one check before onClick runs. The tint is worked out
 * again in every LateUpdate, so a change to a public field or to a parent's CanvasGroup shows
 * without any notification.
 */
#include "platform/ui/button.h"

#include "platform/ui/canvas.h"

namespace bg {

namespace {
// The walk starts at the object itself and goes up to the root; one group that is not interactable
// is enough to block it.
bool GroupsInteractable(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent()) {
    if (auto* g = p->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  }
  return true;
}
}  // namespace

void Button::Awake() {
  if (!targetGraphic) targetGraphic = gameObject().GetComponent<Graphic>();
  ApplyTint();
}

bool Button::Press() {
  if (!interactable || !isActiveAndEnabled() || !GroupsInteractable(gameObject())) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerDown(const PointerEvent&) {
  pressed_ = interactable;
  ApplyTint();
}

void Button::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerClick(const PointerEvent&) { Press(); }

void Button::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

void Button::LateUpdate() { ApplyTint(); }

void Button::ApplyTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  bool usable = interactable && GroupsInteractable(gameObject());
  g->SetStateTint(!usable ? disabledColor : pressed_ ? pressedColor : normalColor);
}

}  // namespace bg
