#include "play/top_bound.h"

#include "level/bubble.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "play/game_logic.h"
#include "play/play_field.h"

namespace bg {

void TopBound::Start() {
  box_ = gameObject().GetComponent<BoxCollider2D>();
  if (!playField) {
    if (GameObject* o = world().Find("GameScreen")) playField = o->GetComponent<PlayField>();
  }
  Follow();
}

bg::GameLogic* TopBound::Logic() {
  if (GameLogic) return GameLogic.get();
  if (playField) GameLogic = playField->GameLogic;
  return GameLogic.get();
}

float TopBound::LowerEdge() const {
  float half = box_ ? box_->size().y * transform().lossyScale().y * 0.5f : 0.f;
  return transform().position().y - half;
}

void TopBound::Follow() {
  bg::GameLogic* logic = Logic();
  if (!logic || !logic->GetTilePositions() || logic->GetTilePositions()->empty() ||
      (*logic->GetTilePositions())[0].empty()) {
    return;
  }
  float half = box_ ? box_->size().y * transform().lossyScale().y * 0.5f : 0.f;
  float y = (*logic->GetTilePositions())[0][0].y + logic->TileHeight() * EdgeAboveTopRow + half;
  Vec3 p = transform().position();
  if (p.y != y) transform().SetPosition({p.x, y, p.z});
}

void TopBound::FixedUpdate() { Follow(); }

void TopBound::OnTriggerEnter2D(Collider2D& other) {
  auto* bubble = other.gameObject().GetComponent<Bubble>();
  // Only a bubble still in flight: a grid bubble that met the line (the top row scrolled into
  // it) is not a shot, and a shot that a grid bubble stopped has been dealt with already.
  if (!bubble || !bubble->IsShooting()) return;
  if (bg::GameLogic* logic = Logic()) logic->HandleTopRowMatches(bubble);
}

}  // namespace bg
