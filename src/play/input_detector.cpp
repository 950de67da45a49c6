#include "play/input_detector.h"

#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_2d.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "play/play_field.h"

namespace bg {

namespace {
bool IsOrUnder(GameObject* object, GameObject* target) {
  for (GameObject* o = object; o && target; o = o->parent()) {
    if (o == target) return true;
  }
  return false;
}
}  // namespace

void InputDetector::Update() {
  const Input& input = world().input;
  if (input.touchCount() > 0) {
    const Touch& t = input.GetTouch(0);
    if (t.phase == TouchPhase::Began) HandlePress(t.position);
  } else if (input.GetMouseButtonDown(0)) {
    HandlePress(input.mousePosition());
  }
}

void InputDetector::HandlePress(Vec2 screenPoint) {
  if (playField && playField->covered()) return;

  // The interface under the pointer first, topmost first; then the game body under it.
  GameObject* tapped = nullptr;
  if (auto* ui = world().FindSubsystem<UiSystem>()) {
    std::vector<RaycastHit> hits = ui->RaycastAll(screenPoint);
    if (!hits.empty()) {
      GameObject* top = hits.front().gameObject;
      if (IsOrUnder(top, swapBubblesIcon.get()) || IsOrUnder(top, energyOrb.get())) tapped = top;
    }
  }
  if (!tapped) {
    if (Camera* camera = Camera::main(world())) {
      Vec3 w = camera->ScreenToWorldPoint(Vec3(screenPoint.x, screenPoint.y, 0));
      if (Collider2D* c = Physics2D::Of(world()).OverlapPoint(w.xy())) tapped = &c->gameObject();
    }
  }

  // A tap on the swap icon, the orb or the next bubble is that tap only: the shooter stays off
  // for the whole press, so it never also fires the aim recorded before.
  if (tapped && playerBubbles && playerBubbles->ProcessInput(tapped)) {
    if (shooter) shooter->SetInputEnabled(false);
    return;
  }
  if (shooter) shooter->SetInputEnabled(true);
}

}  // namespace bg
