#pragma once
// The tap-with-animation button of every popup: a click plays the "Pressed" animation and fires
// onClick 0.1 s later; further clicks in the next 0.5 s are absorbed, so a double tap acts once.

#include "platform/core/component.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_system.h"

namespace bg {

class UiAnimator;

class AnimatedButton : public Component, public PointerHandler {
 public:
  bool Interactable = true;
  UiEvent<> onClick;

  // A click; button 0 is the primary (left) pointer button.
  void OnPointerClick(int pointerButton = 0);
  // From the UI event system (touches and the left mouse button arrive as pointer 0).
  void OnPointerClick(const PointerEvent&) override { OnPointerClick(0); }
  // Plays "Pressed" and fires onClick 0.1 s later; nothing when the button is not active.
  void Press();

  bool blockInput() const { return blockInput_; }
  // A click was taken and its onClick has not run yet.
  bool actionPending() const { return actionPending_; }

  static constexpr float kClickDelay = 0.1f;
  static constexpr float kBlockSeconds = 0.5f;


 protected:
  void Awake() override;
  // A button hidden before its click acted holds no screen busy.
  void OnDisable() override { actionPending_ = false; }

 private:
  Routine Unblock();
  Routine InvokeLater();

  UiAnimator* animator = nullptr;
  bool blockInput_ = false;
  bool actionPending_ = false;
};

}  // namespace bg
