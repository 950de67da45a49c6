#pragma once
// The trigger line at the top of the field: it stops a flying bubble that meets no grid bubble
// on its way up. It keeps its place just above the top row, which scrolling moves.

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace bg {

class PlayField;
class GameLogic;
class BoxCollider2D;

class TopBound final : public Component {
 public:
  Ref<PlayField> playField;  // found by name ("GameScreen") when not set
  Ref<bg::GameLogic> GameLogic;
  // How far above the centre of the top row the line's lower edge sits, in slot heights.
  float EdgeAboveTopRow = 0.5f;

  // World y of the line's lower edge (what a shot's trigger must reach).
  float LowerEdge() const;
  // Moves the line to the top row of the current level.
  void Follow();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(Collider2D& other) override;

 private:
  bg::GameLogic* Logic();
  BoxCollider2D* box_ = nullptr;
};

}  // namespace bg
