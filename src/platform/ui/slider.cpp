/*
 * Turns taps and drags along a horizontal box into a value between two ends, and shows it through
 * the anchors of the fill and handle. During a drag only dragValue_ follows the pointer; value_
 * changes on release, and that is when listeners hear of it.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace bg {

float Slider::Clean(float v) const {
  // The ends may be given in falling order, but std::clamp needs them sorted.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  float v = dragging_ ? dragValue_ : value_;
  // Falling ranges work too: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return Clamp01((v - minValue) / (maxValue - minValue));
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clean(v); UpdateVisuals(); }

void Slider::SetValue(float v) {
  float old = value_;
  value_ = Clean(v);
  UpdateVisuals();
  // Compares cleaned values, so a change that rounds back to the old one stays silent.
  if (value_ != old) onValueChanged.Invoke(value_);
}

float Slider::ValueAt(Vec2 screen) const {
  auto& rt = RectTransform::Of(gameObject());
  Rect r = rt.rect();
  if (r.width <= 0) return value_;
  float t = Clamp01((rt.ScreenToLocalPoint(screen).x - r.x) / r.width);
  return Lerp(minValue, maxValue, t);
}

void Slider::OnPointerDown(const PointerEvent&) {}

void Slider::OnPointerClick(const PointerEvent& e) {
  if (!interactable) return;
  if (IsTwoPosition()) {
    SetValue(value_ == maxValue ? minValue : maxValue);
  } else {
    SetValue(ValueAt(e.position));
  }
}

void Slider::OnBeginDrag(const PointerEvent& e) {
  if (!interactable) return;
  dragging_ = true;
  dragValue_ = ValueAt(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (!dragging_) return;
  dragValue_ = std::clamp(ValueAt(e.position), std::min(minValue, maxValue), std::max(minValue, maxValue));
  UpdateVisuals();
}

void Slider::OnEndDrag(const PointerEvent& e) {
  if (!dragging_) return;
  // Cleared before SetValue, so that the handle is placed by the final value and not by
  // dragValue_.
  dragging_ = false;
  SetValue(ValueAt(e.position));
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin = {0, f->anchorMin.y};
    f->anchorMax = {t, f->anchorMax.y};
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin = {t, h->anchorMin.y};
    h->anchorMax = {t, h->anchorMax.y};
  }
}

}  // namespace bg
