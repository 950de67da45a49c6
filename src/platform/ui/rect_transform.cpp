/*
 * Works out where a UI box lies from its anchors, pivot, size and the object's transform. Layout
 * finds the size and pivot point inside a given parent box, Placement adds the transform, and
 * RectIn and PlacementIn offer both to a caller that already knows the parent box. rect and
 * LocalToCanvas find the parent themselves by climbing through ParentRect to the root canvas.
 * Nothing is cached, so a changed field shows in the next call, but each call costs more the
 * deeper the object sits.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"

namespace bg {

namespace {

// A canvas below another canvas does not count; it is laid out in its parent like any other box.
bool IsRootCanvas(const GameObject& o) {
  if (!o.GetComponent<Canvas>()) return false;
  for (GameObject* p = o.parent(); p; p = p->parent()) {
    if (p->GetComponent<Canvas>()) return false;
  }
  return true;
}

// The part of the parent's box the child is laid out in.
Rect LayoutParent(const RectTransform& rt, Rect parent) {
  if (!rt.insideSafeArea) return parent;
  Canvas* c = rt.canvas();
  if (!c) return parent;
  const auto& rs = rt.world().GetSubsystem<RenderSystem>();
  // Insets are in screen pixels and the box in canvas units: 90 pixels at a scale of 1.5 take off
  // 60 units.
  const float unit = c->scaleFactor() > 0 ? c->scaleFactor() : 1;
  const float top = rs.safeInsetTop() / unit, bottom = rs.safeInsetBottom() / unit;
  // With y up, the bottom inset raises the box and the top one only shortens it. The height stops
  // at 0 when the insets exceed it.
  return {parent.x, parent.y + bottom, parent.width, std::max(0.f, parent.height - top - bottom)};
}

// The size of the child's box and where its pivot sits in the parent's units (before the
// transform's own offset).
void Layout(const RectTransform& rt, Rect parent, Vec2& size, Vec2& at) {
  parent = LayoutParent(rt, parent);
  if (rt.envelopeAspect > 0) {
    // Fits the width first and switches to the height if that leaves a gap. An aspect of 1 in a
    // 540x960 parent gives 540x540, which is too low, so the box becomes 960x960.
    size = {parent.width, parent.width / rt.envelopeAspect};
    if (size.y < parent.height) size = {parent.height * rt.envelopeAspect, parent.height};
    // The pivot's distance from the middle is added, so the box stays centred for any pivot.
    at = Vec2{parent.x + parent.width * 0.5f, parent.y + parent.height * 0.5f} +
         Vec2{(rt.pivot.x - 0.5f) * size.x, (rt.pivot.y - 0.5f) * size.y};
    return;
  }
  // Anchors at 0 and 1 in a parent 540 wide with a sizeDelta of -40 give 500; equal anchors leave
  // sizeDelta alone as the size.
  size = {(rt.anchorMax.x - rt.anchorMin.x) * parent.width + rt.sizeDelta.x,
          (rt.anchorMax.y - rt.anchorMin.y) * parent.height + rt.sizeDelta.y};
  Vec2 amin{parent.x + rt.anchorMin.x * parent.width, parent.y + rt.anchorMin.y * parent.height};
  Vec2 amax{parent.x + rt.anchorMax.x * parent.width, parent.y + rt.anchorMax.y * parent.height};
  at = Vec2{Lerp(amin.x, amax.x, rt.pivot.x), Lerp(amin.y, amax.y, rt.pivot.y)} + rt.anchoredPosition;
}

// The placement of a child's pivot inside its parent's box, with the transform's offset,
// rotation and scale.
Affine2D Placement(const RectTransform& rt, Rect parent) {
  Vec2 size, p;
  Layout(rt, parent, size, p);
  const Transform& t = rt.gameObject().transform();
  p += t.localPosition.xy();
  // The right-hand factor applies first: scale, then turn, then move. Both scale and turn
  // therefore keep the pivot in place.
  return Affine2D::Translate(p.x, p.y) * Affine2D::Rotate(t.localRotation * kDeg2Rad) *
         Affine2D::Scale(t.localScale.x, t.localScale.y);
}

}  // namespace

// May add a component, so even a caller that only reads the box can change the object.
RectTransform& RectTransform::Of(GameObject& object) {
  if (auto* rt = object.GetComponent<RectTransform>()) return *rt;
  return object.AddComponent<RectTransform>();
}

void RectTransform::SetAnchor(Vec2 anchor, Vec2 size, Vec2 position) {
  anchorMin = anchorMax = anchor;
  sizeDelta = size;
  anchoredPosition = position;
}

// Margins of 30 left and 10 right in a parent 540 wide give a width of 500 and a shift of 10, so
// the box runs from 30 to 530. The shift is right only with the centred pivot set here.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (const GameObject* o = &gameObject(); o; o = o->parent()) {
    if (auto* c = o->GetComponent<Canvas>()) found = c;  // the outermost canvas draws
  }
  return found;
}

Rect RectTransform::ParentRect(Affine2D* parentToCanvas) const {
  const GameObject* p = gameObject().parent();
  // Objects without a box between this one and its parent box pass the parent's box through.
  Affine2D passThrough;
  while (p && !p->GetComponent<RectTransform>()) {
    const Transform& t = p->transform();
    // Only the position of an object without a box is carried over, not its rotation or scale.
    passThrough = Affine2D::Translate(t.localPosition.x, t.localPosition.y) * passThrough;
    p = p->parent();
  }
  if (!p) {
    Canvas* c = canvas();
    // Without a canvas, a fixed size stands in so that the layout still gives a result.
    Vec2 size = c ? c->canvasSize() : Vec2{540, 960};
    if (parentToCanvas) *parentToCanvas = passThrough;
    return {0, 0, size.x, size.y};
  }
  const auto* prt = p->GetComponent<RectTransform>();
  // Calls LocalToCanvas on the parent, which comes back here one level up, until the root canvas
  // or an object without a parent box ends it.
  if (parentToCanvas) *parentToCanvas = prt->LocalToCanvas() * passThrough;
  return prt->rect();
}

Rect RectTransform::rect() const {
  // The root's box starts at 0, 0 and not at its pivot, and its anchors and size are not used.
  if (IsRootCanvas(gameObject())) {
    Vec2 s = gameObject().GetComponent<Canvas>()->canvasSize();
    return {0, 0, s.x, s.y};
  }
  return RectIn(ParentRect(nullptr));
}

Affine2D RectTransform::LocalToCanvas() const {
  if (IsRootCanvas(gameObject())) return {};
  Affine2D parentToCanvas;
  Rect parent = ParentRect(&parentToCanvas);
  return parentToCanvas * Placement(*this, parent);
}

void RectTransform::GetCanvasCorners(Vec2 out[4]) const {
  Rect r = rect();
  Affine2D m = LocalToCanvas();
  out[0] = m.Apply({r.x, r.y});
  out[1] = m.Apply({r.x, r.y + r.height});
  out[2] = m.Apply({r.x + r.width, r.y + r.height});
  out[3] = m.Apply({r.x + r.width, r.y});
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  GetCanvasCorners(out);
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : 1.f;
  for (int i = 0; i < 4; ++i) out[i] = out[i] * s;
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  Vec2 screen[4];
  GetScreenCorners(screen);
  Canvas* c = canvas();
  for (int i = 0; i < 4; ++i) out[i] = c ? c->ScreenToWorld(screen[i]) : Vec3(screen[i]);
}

Rect RectTransform::ScreenRect() const {
  Vec2 c[4];
  GetScreenCorners(c);
  float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  // A turned box has no upright edges, so the extremes of all four corners are taken.
  for (auto& v : c) {
    x0 = std::min(x0, v.x); x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y); y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::ScreenToLocalPoint(Vec2 screen) const {
  Canvas* c = canvas();
  float s = c ? c->scaleFactor() : 1.f;
  // Undoes GetScreenCorners in reverse: first the scale factor, then the map to the canvas.
  return LocalToCanvas().Inverse().Apply(screen / s);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  return rect().Contains(ScreenToLocalPoint(screen));
}

Rect RectTransform::RectIn(Rect parent) const {
  Vec2 size, at;
  Layout(*this, parent, size, at);
  // A 100x40 box with its pivot at (0.5, 0) gives x = -50, y = 0.
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2D RectTransform::PlacementIn(Rect parent) const { return Placement(*this, parent); }

}  // namespace bg
