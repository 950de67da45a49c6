/*
 * Runs a dialog from its opening to its removal and finds the buttons that the back and confirm
 * keys press. Two flags guard it: either acted_ or closing_ makes TakeAction refuse, but only
 * closing_ stops Close, so a button can claim the action first and then close the popup.
 */
#include "ui/popup.h"

#include <initializer_list>
#include <string_view>

#include "platform/core/world.h"
#include "ui/animated_button.h"
#include "ui/base_screen.h"
#include "ui/ui_animator.h"

namespace bg {

namespace {
AnimatedButton* ButtonNamed(GameObject& o, std::string_view name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == name) {
    if (auto* b = o.GetComponent<AnimatedButton>()) return b;
  }
  for (GameObject* child : o.children()) {
    if (AnimatedButton* b = ButtonNamed(*child, name)) return b;
  }
  return nullptr;
}

}  // namespace

// The order of the names outranks the place in the tree: the whole tree is searched for one name
// before the next is tried, so a deep "CloseButton" beats a shallow "NoButton".
AnimatedButton* FirstButtonNamed(GameObject& root, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (AnimatedButton* b = ButtonNamed(root, name)) return b;
  }
  return nullptr;
}

void Popup::Awake() { animator = gameObject().GetComponent<UiAnimator>(); }

AnimatedButton* Popup::BackButton() const {
  if (AnimatedButton* b = backButton.get()) return b;
  return FirstButtonNamed(gameObject(), {"CloseButton", "NoButton", "OkButton"});
}

AnimatedButton* Popup::MainButton() const {
  if (AnimatedButton* b = mainButton.get()) return b;
  return FirstButtonNamed(gameObject(), {"OkButton", "YesButton", "PlayButton", "NextButton", "ReplayButton", "ContinueButton"});
}

void Popup::Start() { OnOpen.Invoke(); }

bool Popup::TakeAction() {
  if (acted_ || closing_) return false;
  acted_ = true;
  return true;
}

void Popup::Report(const ScreenReport& report) {
  if (BaseScreen* screen = ParentScreen.get()) screen->Reported.Emit(report);
}

void Popup::Close() {
  if (closing_) return;
  // Set before OnClose fires, so a listener that calls Close again returns at once.
  closing_ = true;
  OnClose.Invoke();
  if (BaseScreen* screen = ParentScreen.get()) screen->ClosePopup(gameObject());
  if (animator) {
    animator->Play("Close");
    world().Destroy(gameObject(), kCloseAnimationSeconds);
  } else {
    world().Destroy(gameObject());
  }
}

}  // namespace bg
