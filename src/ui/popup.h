#pragma once
// A dialog opened by path on a screen's popup stack ("Popups/WinPopup"). The popup's root
// object carries one component derived from Popup; Close is the one way a popup closes.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui_event.h"
#include "ui/screen_report.h"

namespace bg {

class AnimatedButton;
class BaseScreen;
class UiAnimator;

class Popup : public Component {
 public:
  // The screen that opened the popup; empty for one placed in a scene by hand.
  Ref<BaseScreen> ParentScreen;
  // Fired when the popup first becomes active, and when it starts closing.
  UiEvent<> OnOpen;
  UiEvent<> OnClose;
  // The path the popup was opened by ("Popups/WinPopup"); empty for one placed by hand.
  std::string resourcePath;

  // Fires OnClose, takes the popup off its screen's stack, plays "Close" when there is an
  // animation controller and destroys the popup 0.5 s later (at once without one). A popup that
  // is already closing ignores further calls, so a late second close can never take another
  // popup off the stack.
  void Close();
  bool isClosing() const { return closing_; }

  // A popup acts once: the first button that acts calls this and goes on when it returns true;
  // from then on (and once the popup is closing) it returns false, so a second button tapped
  // within the first one's click delay does nothing. Buttons that only change a setting (sound,
  // music) do not call it. The popup's AnimatedButtons also drop their clicks from then on.
  bool TakeAction();
  bool hasActed() const { return acted_ || closing_; }
  // Tells the analytics what the player did here, through the screen that opened the popup.
  void Report(const ScreenReport& report);

  // The buttons Escape (a phone's or the browser's back) and Enter press, with a tap's rules.
  // When not set they are found by name: the way out is "CloseButton", else "NoButton", else
  // "OkButton"; the main button is the first of "OkButton", "YesButton", "PlayButton",
  // "NextButton", "ReplayButton", "ContinueButton". A popup with neither ignores the key.
  Ref<AnimatedButton> backButton, mainButton;
  AnimatedButton* BackButton() const;
  AnimatedButton* MainButton() const;

  // Seconds a popup with an animation controller stays on screen after Close.
  static constexpr float kCloseAnimationSeconds = 0.5f;

 protected:
  // Subclasses that override these call the base step.
  void Awake() override;  // looks up the animation controller
  void Start() override;  // fires OnOpen, after the opener's callback has configured the popup

  UiAnimator* animator = nullptr;

 private:
  bool closing_ = false;
  bool acted_ = false;
};

// The first of the named buttons that is active under `root` (searched depth first, by name).
AnimatedButton* FirstButtonNamed(GameObject& root, std::initializer_list<std::string_view> names);

// A plain popup whose two buttons both just close it.
class PopupInOut : public Popup {
 public:
  void OnButtonPressed() { Close(); }
  void OnCloseButtonPressed() { Close(); }
};

// No behaviour of its own.
class LoadingPopup : public Popup {};

// Shows a panel that is already part of the scene, without the popup stack.
class PopUpButton : public Component {
 public:
  ObjRef popUp;
  void OnButtonClick() {
    if (GameObject* o = popUp.get()) o->SetActive(true);
  }
};

}  // namespace bg
