#pragma once
// The layout box of a UI object, relative to its parent's box: anchors (fractions of the
// parent), a pivot (fraction of its own box), a size added to the anchored span and a position
// of the pivot from the anchors. Units are canvas units (the canvas's reference pixels).
// The object's Transform adds to this: localPosition (x, y) moves the box, localScale and
// localRotation turn and scale it around the pivot, so tweens written for transforms work on UI.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/raster.h"

namespace bg {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition;
  // The parent's box less the screen's safe-area insets (a notch, a home bar) at its top and
  // bottom, for the boxes that hold a screen's bars and buttons. Meant for a child of a canvas.
  bool insideSafeArea = false;
  // Above 0: the box covers its parent whole at this width over height, centred (cropped on
  // the long side, never stretched), as a backdrop picture does on a screen of any shape. The
  // anchors and size are not used then.
  float envelopeAspect = 0;

  // The RectTransform of an object, added when it has none.
  static RectTransform& Of(GameObject& object);

  // Anchors on one point of the parent (both anchors equal), with a fixed size.
  void SetAnchor(Vec2 anchor, Vec2 size, Vec2 position = {});
  // Stretches over the parent with margins (left, bottom, right, top) in canvas units.
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // The box relative to the pivot, in own units: x, y is the lower-left corner.
  Rect rect() const;
  Vec2 size() const { return {rect().width, rect().height}; }

  Canvas* canvas() const;  // the canvas this object is drawn by
  // Own units (relative to the pivot) to canvas units (origin at the canvas's lower left, y up).
  Affine2D LocalToCanvas() const;
  // Corners in the order bottom-left, top-left, top-right, bottom-right.
  void GetCanvasCorners(Vec2 out[4]) const;
  void GetScreenCorners(Vec2 out[4]) const;  // pixels, origin at the bottom left
  // World corners: for an overlay canvas these are screen pixels (z 0); for a canvas shown by
  // a camera they are the camera's world points.
  void GetWorldCorners(Vec3 out[4]) const;
  // The screen box (pixels, origin bottom left) covering the corners.
  Rect ScreenRect() const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // A screen point in own units (relative to the pivot), for sliders and scroll views.
  Vec2 ScreenToLocalPoint(Vec2 screen) const;

  // Own box and placement (parent units to own units) for a given parent box; the canvas
  // lays out whole trees with these.
  Rect RectIn(Rect parent) const;
  Affine2D PlacementIn(Rect parent) const;

 private:
  Rect ParentRect(Affine2D* parentToCanvas) const;
};

}  // namespace bg
