#pragma once
// A UI canvas: the root of a tree of UI objects drawn over (or, for a camera canvas, among) the
// world's sprites in its sorting order. Layout units are reference pixels scaled to the screen.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/renderable.h"
#include "platform/ui/graphic.h"

namespace bg {

class Camera;
class RectTransform;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component, public Renderable {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;  // ScreenSpaceCamera: the camera whose world the corners are in
  int order = 0;            // sorting order among canvases (and sprites for camera canvases)
  Vec2 referenceResolution{540, 960};
  // Expand: the canvas is never smaller than the reference in either direction, so a layout
  // made for it fits any screen shape (a tablet gets more room at the sides, a tall phone
  // above and below). Match: scales between the width (0) and the height (1) by
  // matchWidthOrHeight.
  enum class ScaleMode { Expand, Match } scaleMode = ScaleMode::Expand;
  float matchWidthOrHeight = 0.5f;

  float scaleFactor() const;  // screen pixels per canvas unit
  Vec2 canvasSize() const;    // the screen in canvas units
  Vec2 screenSize() const;

  // Canvas units to screen pixels (origin bottom left) and to target pixels (y down).
  Vec2 CanvasToScreen(Vec2 p) const { return p * scaleFactor(); }
  Vec3 ScreenToWorld(Vec2 screen) const;

  // Renderable
  SortingGroup sortingGroup() const override;
  int sortingOrder() const override { return order; }
  bool visible() const override { return true; }
  void CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) override;
  IntRect PartBounds(const RenderContext& ctx, size_t index) override;
  void DrawPart(RenderContext& ctx, size_t index) override;
  IntRect PartOpaqueRect(const RenderContext& ctx, size_t index) override;

  // The graphics of this canvas in drawing order (back to front), with their clip and
  // opacity; raycasts read it topmost first.
  struct Entry {
    Graphic* graphic;
    Affine2D localToPixels;  // own units to target pixels (y down)
    Rect rect;               // own box
    IntRect clip;
    float alpha;
    bool blocksRaycasts;
  };
  void Collect(std::vector<Entry>& out) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  UiDrawContext DrawContext(Texture& target, const Entry& e, IntRect clip) const;
  std::vector<Entry> painted_;  // the graphics of the last CollectParts that show
};

// Multiplies the opacity of a UI subtree and can make it ignore the pointer.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

// Clips the drawing (and hits) of its object's descendants to its box, as a scroll view's
// viewport does.
class RectMask : public Component {};

class CanvasUtils {
 public:
  // The world-space centre of a UI rectangle, from its world corners (bottom-left, top-left,
  // top-right, bottom-right): x halfway from bottom-left to bottom-right, y up from bottom-left
  // by half the right edge.
  static Vec2 CanvasToWorldPoint(const RectTransform& rect);
};

}  // namespace bg
