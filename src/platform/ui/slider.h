#pragma once
// A horizontal slider. With whole numbers over a range of one step it is a two-position switch
// (music on / off): a tap flips it, a drag moves the handle and lets go on the nearer end.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_system.h"

namespace bg {

class RectTransform;

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = true;
  bool interactable = true;
  Ref<RectTransform> fillRect;    // stretched from the left up to the value
  Ref<RectTransform> handleRect;  // placed at the value
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  float normalizedValue() const;
  // Clamped (and rounded for whole numbers); onValueChanged fires when it changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  bool IsTwoPosition() const { return wholeNumbers && maxValue - minValue == 1; }

  bool ReceivesDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;

 protected:
  void Awake() override { UpdateVisuals(); }
  void LateUpdate() override { UpdateVisuals(); }

 private:
  float Clean(float v) const;
  float ValueAt(Vec2 screen) const;
  void UpdateVisuals();
  float value_ = 0;
  float dragValue_ = 0;  // unrounded while dragging, so the handle follows the finger
  bool dragging_ = false;
};

}  // namespace bg
