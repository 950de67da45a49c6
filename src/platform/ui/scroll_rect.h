#pragma once
// A vertical scroll view: dragging moves the content inside the viewport (this object's box,
// which clips it); released, it glides on and springs back inside its bounds.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui_system.h"

namespace bg {

class RectTransform;

class ScrollRect : public Component, public PointerHandler {
 public:
  Ref<RectTransform> content;
  bool vertical = true;  // false: the content stays where it is (drags do nothing)
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity left after one second
  float elasticity = 0.1f;          // seconds to spring back, roughly
  float velocity = 0;               // canvas units per second, upwards

  // 1 shows the top of the content, 0 the bottom.
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  bool dragging() const { return dragging_; }
  // Puts the content inside its bounds at once (after moving it by hand), and stops it.
  void ClampContent();

  bool ReceivesPress() const override { return false; }
  bool ReceivesDrag() const override { return true; }
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  // The content positions that keep it covering the viewport: [low, high].
  void Bounds(float& low, float& high) const;
  float ViewHeight() const;
  bool dragging_ = false;
  float dragStartContent_ = 0;
  float dragStartPointer_ = 0;
  float lastPosition_ = 0;
};

}  // namespace bg
