#pragma once
// A pressable UI object. Clicks call onClick while the button is interactable; its target
// graphic is tinted for the pressed and disabled states.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_system.h"

namespace bg {

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  UiEvent<> onClick;
  Ref<Graphic> targetGraphic;  // the image on the same object when not set
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.62f, 0.62f, 0.62f, 0.6f};

  bool isPressed() const { return pressed_; }
  // A click from code (automation, keyboard): same checks as a tap.
  bool Press();

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void ApplyTint();
  bool pressed_ = false;
};

}  // namespace bg
