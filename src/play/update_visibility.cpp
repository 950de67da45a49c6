#include "play/update_visibility.h"

#include "level/bubble.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace bg {

// ------------------------------------------------------------------------------- visibility

void UpdateVisibility::OnEnable() { Refresh(); }

void UpdateVisibility::LateUpdate() { Refresh(); }

void UpdateVisibility::Refresh() {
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
    visible = box.x <= view.x + view.width && box.x + box.width >= view.x &&
              box.y <= view.y + view.height && box.y + box.height >= view.y;
  }
  Visible = visible;
  if (GameObject* parent = gameObject().parent()) {
    if (auto* colour = parent->GetComponent<ColorBubble>()) colour->SetVisible(visible);
  }
}

}  // namespace bg
