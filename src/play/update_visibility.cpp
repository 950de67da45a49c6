/*
 * Keeps the on-screen flag of bubbles in step with the main camera by testing a sprite's bounds
 * against the camera's world rectangle. Each component does this for its own object on enabling
 * and after every frame's updates, and passes the answer to a colour bubble on its parent.
 * RefreshGrid does the same for a whole level on demand.
 */
#include "play/update_visibility.h"

#include "level/bubble.h"
#include "level/level.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

// ------------------------------------------------------------------------------- visibility

namespace {
// Edges count as overlap, so the zero-sized boxes used for objects without a sprite work as
// points.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && a.x + a.width >= b.x && a.y <= b.y + b.height && a.y + a.height >= b.y;
}
}  // namespace

void UpdateVisibility::RefreshGrid(World& world, const Level& level) {
  Camera* camera = Camera::main(world);
  if (!camera) return;
  const Rect view = camera->WorldRect();
  for (const auto& row : level.Tiles) {
    for (Bubble* b : row) {
      ColorBubble* colour = b ? b->AsColor() : nullptr;
      if (!colour) continue;
      Rect box;
      // The sprite is looked for on the first child only; without one, the bubble's position
      // stands in for its bounds.
      SpriteRenderer* sr = colour->transform().childCount() > 0
                               ? colour->transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>()
                               : nullptr;
      if (sr) {
        box = sr->bounds();
      } else {
        Vec3 p = colour->Position();
        box = {p.x, p.y, 0, 0};
      }
      colour->SetVisible(Overlaps(box, view));
    }
  }
}

void UpdateVisibility::OnEnable() { Refresh(); }

void UpdateVisibility::LateUpdate() { Refresh(); }

void UpdateVisibility::Refresh() {
  // Without a main camera the object counts as not visible, whereas RefreshGrid then leaves the
  // flags as they were.
  bool visible = false;
  if (Camera* camera = Camera::main(world())) {
    Rect view = camera->WorldRect();
    Rect box;
    if (auto* sr = gameObject().GetComponent<SpriteRenderer>()) {
      box = sr->bounds();
    } else {
      Vec3 p = transform().position();
      box = {p.x, p.y, 0, 0};
    }
    visible = Overlaps(box, view);
  }
  Visible = visible;
  if (GameObject* parent = gameObject().parent()) {
    if (auto* colour = parent->GetComponent<ColorBubble>()) colour->SetVisible(visible);
  }
}

}  // namespace bg
