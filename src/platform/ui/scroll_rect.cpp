/*
 * Moves a content box up and down behind a viewport by changing its anchoredPosition.y. A drag
 * sets the position directly, while LateUpdate measures the speed, and after release LateUpdate
 * glides the content on or springs it back. Both rest on Bounds, which derives the allowed
 * positions from the present corners of the two boxes. A higher position shows content further
 * down.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace bg {

namespace {
// How far an over-stretched view follows the finger: less and less the further it goes.
float RubberDelta(float over, float viewSize) {
  // The result nears the view size but never reaches it: in a view of 100, a pull of 100 gives
  // about 35 and one of 1000 about 85.
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}
}  // namespace

void ScrollRect::Awake() {
  if (!gameObject().GetComponent<RectMask>()) gameObject().AddComponent<RectMask>();
}

float ScrollRect::ViewHeight() const { return RectTransform::Of(gameObject()).rect().height; }

void ScrollRect::Bounds(float& low, float& high) const {
  RectTransform* c = content.get();
  if (!c) { low = high = 0; return; }
  auto& view = RectTransform::Of(gameObject());
  Vec2 vc[4], cc[4];
  view.GetCanvasCorners(vc);
  c->GetCanvasCorners(cc);
  float vTop = vc[1].y, vBottom = vc[0].y, cTop = cc[1].y, cBottom = cc[0].y;
  // For a view from 0 to 400 and content from -600 to 400 at position 0, low is 0 and high is 600.
  float p = c->anchoredPosition.y;
  // Lowest position: content top on the viewport top; highest: content bottom on its bottom.
  low = p - (cTop - vTop);
  // Content shorter than the view would put high below low. Raising it to low pins the content to
  // the top and keeps the range valid for std::clamp.
  high = std::max(low, p + (vBottom - cBottom));
}

float ScrollRect::verticalNormalizedPosition() const {
  float low, high;
  Bounds(low, high);
  if (high - low < 1e-3f || !content) return 1;
  return 1 - Clamp01((content->anchoredPosition.y - low) / (high - low));
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  float low, high;
  Bounds(low, high);
  if (!content) return;
  // The ends are swapped because 1 means the top, which is the low position.
  content->anchoredPosition.y = Lerp(high, low, Clamp01(value));
  velocity = 0;
}

void ScrollRect::ClampContent() {
  if (!content) return;
  float low, high;
  Bounds(low, high);
  content->anchoredPosition.y = std::clamp(content->anchoredPosition.y, low, high);
  velocity = 0;
}

void ScrollRect::OnBeginDrag(const PointerEvent& e) {
  if (!content || !vertical) return;
  dragging_ = true;
  velocity = 0;
  Canvas* c = RectTransform::Of(gameObject()).canvas();
  float sf = c ? c->scaleFactor() : 1.f;
  dragStartContent_ = content->anchoredPosition.y;
  // Takes the pointer from before this event's movement, so the first step of the drag is not
  // lost.
  dragStartPointer_ = (e.position.y - e.delta.y) / sf;
  lastPosition_ = dragStartContent_;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
  if (!dragging_ || !content) return;
  Canvas* c = RectTransform::Of(gameObject()).canvas();
  float sf = c ? c->scaleFactor() : 1.f;
  float want = dragStartContent_ + (e.position.y / sf - dragStartPointer_);
  float low, high;
  float saved = content->anchoredPosition.y;
  // Bounds reads the position from the content itself, so the wanted one is set for the
  // measurement and then put back.
  content->anchoredPosition.y = want;
  Bounds(low, high);
  content->anchoredPosition.y = saved;
  if (want < low) want = low + RubberDelta(want - low, ViewHeight());
  if (want > high) want = high + RubberDelta(want - high, ViewHeight());
  content->anchoredPosition.y = want;
}

// The speed is kept, so LateUpdate can glide on from it.
void ScrollRect::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  // Unscaled time keeps the view moving at its own pace whatever the game's time scale.
  float dt = world().time.unscaledDeltaTime;
  if (dt <= 0) return;
  if (!vertical) {
    dragging_ = false;
    velocity = 0;
    return;
  }
  float& p = c->anchoredPosition.y;
  if (dragging_) {
    // Follow the finger's speed so that a fling carries on.
    float v = (p - lastPosition_) / dt;
    // Blends over several frames to even out jerks; at 60 frames a second each adds a sixth of the
    // new speed.
    velocity = Lerp(velocity, v, std::min(1.f, dt * 10));
    lastPosition_ = p;
    return;
  }
  float low, high;
  Bounds(low, high);
  // Being out of bounds comes before gliding, so a glide that passes an edge springs back from the
  // next frame on.
  float target = std::clamp(p, low, high);
  if (std::fabs(target - p) > 0.01f) {
    // Spring back: close most of the gap within `elasticity` seconds.
    float k = 1 - std::exp(-dt / std::max(0.01f, elasticity) * 2.3f);
    // After `elasticity` seconds exp(-2.3), about a tenth, of the gap is left, at any frame rate.
    p += (target - p) * k;
    velocity = 0;
  } else if (inertia && std::fabs(velocity) > 1) {
    p += velocity * dt;
    // The power makes the slowing depend on time passed and not on the number of frames.
    velocity *= std::pow(decelerationRate, dt);
  } else {
    p = target;
    velocity = 0;
  }
}

}  // namespace bg
