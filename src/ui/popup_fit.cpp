/*
 * Works out how far a popup must shrink, down to a quarter at most, for its controls to sit inside
 * the screen's safe area with a margin. Refit measures and stores that scale but does not apply
 * it; LateUpdate rescales the root only when the canvas size or an inset differs from the last
 * measurement. ControlsOutsideSafeArea takes the same controls where they stand now and describes
 * those that stick out.
 */
#include "ui/popup_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/animated_button.h"

namespace bg {

namespace {

// The safe area in canvas units (x0, y0, x1, y1), and the canvas's size.
struct SafeBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Vec2 canvas;
  float top = 0, bottom = 0;  // the insets, canvas units
};

bool SafeBoxOf(GameObject& root, SafeBox& out) {
  const Canvas* canvas = RectTransform::Of(root).canvas();
  if (!canvas) return false;
  // The insets are divided by this to get canvas units: an inset of 90 at a scale factor of 2
  // becomes 45.
  const float unit = canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1;
  const auto& rs = root.world().GetSubsystem<RenderSystem>();
  out.canvas = canvas->canvasSize();
  out.top = rs.safeInsetTop() / unit;
  out.bottom = rs.safeInsetBottom() / unit;
  out.x0 = 0;
  out.y0 = out.bottom;
  out.x1 = out.canvas.x;
  out.y1 = out.canvas.y - out.top;
  return out.x1 > out.x0 && out.y1 > out.y0;
}

// The root's centre, canvas units: what it scales about.
Vec2 CentreOf(GameObject& root) {
  Vec2 c[4];
  RectTransform::Of(root).GetCanvasCorners(c);
  return (c[0] + c[2]) * 0.5f;
}

}  // namespace

void PopupFit::CollectControls(GameObject& root, std::vector<RectTransform*>& out) {
  std::vector<AnimatedButton*> buttons;
  // Hidden buttons count too, so one that is shown later has already been allowed for.
  root.GetComponentsInChildren(buttons, /*includeInactive=*/true);
  for (GameObject* child : root.children()) {
    if (child->name() != "Body") continue;
    out.push_back(&RectTransform::Of(*child));
    if (Transform* ribbon = child->transform().Find("Ribbon")) out.push_back(&RectTransform::Of(ribbon->gameObject()));
  }
  for (AnimatedButton* b : buttons) {
    if (&b->gameObject() != &root) out.push_back(&RectTransform::Of(b->gameObject()));
  }
}

float PopupFit::Refit() {
  GameObject& root = gameObject();
  SafeBox safe;
  if (!SafeBoxOf(root, safe)) return fit_;
  measured_ = true;
  canvas_ = safe.canvas;
  top_ = safe.top;
  bottom_ = safe.bottom;

  // Every control's corners as they would be at the root's scale 1, about its centre.
  const Vec2 c = CentreOf(root);
  const float now = std::abs(root.transform().localScale.x) > 1e-4f ? root.transform().localScale.x : 1;
  std::vector<RectTransform*> controls;
  CollectControls(root, controls);
  float fit = 1;
  const float m = kMargin;
  for (RectTransform* rt : controls) {
    Vec2 corners[4];
    rt->GetCanvasCorners(corners);
    for (Vec2 p : corners) {
      const Vec2 d = (p - c) / now;  // from the centre, unscaled
      // Each corner limits the scale to the room on its side over its distance: with the centre at
      // 200, the edge at 400 and a margin of 10, a corner 250 to the right allows 190 / 250 =
      // 0.76. The smallest limit wins, and a distance of zero is never divided by.
      if (d.x > 0) fit = std::min(fit, (safe.x1 - m - c.x) / d.x);
      if (d.x < 0) fit = std::min(fit, (c.x - safe.x0 - m) / -d.x);
      if (d.y > 0) fit = std::min(fit, (safe.y1 - m - c.y) / d.y);
      if (d.y < 0) fit = std::min(fit, (c.y - safe.y0 - m) / -d.y);
    }
  }
  fit_ = std::clamp(fit, 0.25f, 1.f);
  return fit_;
}

void PopupFit::LateUpdate() {
  GameObject& root = gameObject();
  SafeBox safe;
  if (!SafeBoxOf(root, safe)) return;
  if (!measured_) {
    Refit();
    return;
  }
  if (safe.canvas == canvas_ && safe.top == top_ && safe.bottom == bottom_) return;
  // The window changed shape (or the insets came): fit again at once.
  const float was = fit_;
  // What is left of the root's scale without the old fit, so a scale set by something else
  // survives: 0.4 under a fit of 0.8 gives 0.5, and a new fit of 0.6 makes it 0.3.
  const float k = root.transform().localScale.x / (was > 0 ? was : 1);
  const float fit = Refit();
  root.transform().localScale = Vec3{k * fit, k * fit, 1};
}

std::vector<std::string> PopupFit::ControlsOutsideSafeArea(GameObject& root) {
  std::vector<std::string> faults;
  SafeBox safe;
  if (!SafeBoxOf(root, safe)) return faults;
  std::vector<RectTransform*> controls;
  CollectControls(root, controls);
  for (RectTransform* rt : controls) {
    // Unlike in Refit, hidden controls are skipped here.
    if (!rt->gameObject().activeInHierarchy()) continue;
    Vec2 corners[4];
    rt->GetCanvasCorners(corners);
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (Vec2 p : corners) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    const struct {
      float past;
      const char* edge;
    } edges[] = {{safe.x0 - x0, "left edge"}, {x1 - safe.x1, "right edge"},
                 {safe.y0 - y0, safe.bottom > 0 ? "home bar" : "bottom edge"},
                 {y1 - safe.y1, safe.top > 0 ? "notch" : "top edge"}};
    for (const auto& e : edges) {
      // Half a unit of overhang is tolerated, and one control can add a line for each edge it
      // crosses.
      if (e.past <= 0.5f) continue;
      char text[160];
      std::snprintf(text, sizeof text, "%s %.0f units past the %s", rt->gameObject().name().c_str(), e.past, e.edge);
      faults.emplace_back(text);
    }
  }
  return faults;
}

}  // namespace bg
