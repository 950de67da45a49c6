#pragma once
// Follows a press above the shooter, shows the dotted aiming guide in the colour of the
// current bubble (folded once at a side wall) and fires the current bubble when the finger
// lifts. Each press aims from where it starts, so a tap fires where it tapped; an aim flatter
// than MaxAngle, or a drag below the shooter, hides the guide and cancels the press with its
// aim: a shot goes where the last touch aimed, or not at all.

#include <functional>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"
#include "platform/render/texture.h"

namespace bg {

class PlayField;
class PlayerBubbles;

class Shooter final : public Component {
 public:
  // --- set by the scene
  TemplateBuilder DotTemplate;  // one guide dot (a sprite); a bare object when empty
  // With the colour-blind setting: the guide's dot in the shape of the colour's symbol.
  std::function<Sprite(ColorBubbleType)> MarkedDot;
  Ref<bg::PlayField> PlayField;
  Ref<bg::PlayerBubbles> PlayerBubbles;
  ObjRef PrimaryBubblePivot;  // its height is the line a press must start above
  float MaxAngle = 30.f;

  void CreateColorDots(ColorBubbleType type);
  void CreateDots(int numDots, Color currentColor);
  // The long guide, from the bubble on the shooter now.
  void ApplySuperAim();
  bool IsSuperAimEnabled() const { return isSuperAimEnabled_; }
  void ShowDots();
  void HideDots();
  void SetInputEnabled(bool enabled);
  void Initialize(float height) { tileHeight_ = height; }
  // A new press: whatever an earlier press aimed is gone.
  void HandleTouchDown();
  void HandleTouchMove(Vec2 screenPoint);
  void HandleTouchUp();
  void OrientDots();

  // --- state for tests and tools
  bool IsInputEnabled() const { return isInputEnabled_; }
  bool AreDotsHidden() const { return dotsHidden_; }
  bool HasAim() const { return hitDetected_; }
  Vec2 ShootDir() const { return shootDir_; }
  Vec2 HitPoint() const { return hitPoint_; }
  bool IsUserPressing() const { return isUserPressing_; }
  const std::vector<ObjRef>& Dots() const { return dots_; }
  float TileHeight() const { return tileHeight_; }
  // World y of the pivot line.
  float PivotHeight() const;
  // The aim a finger at this screen point gives (normalised; from the shooter's position).
  Vec2 AimDirectionFor(Vec2 screenPoint) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void FadeDots(float alpha);
  // Hides the guide and drops the aim of the press (a flat aim, a drag below the shooter).
  void CancelPress();

  bool isMouseDown_ = false;
  bool dotsHidden_ = true;
  bool hitDetected_ = false;
  Vec2 hitPoint_;
  Vec2 shootDir_;
  std::vector<ObjRef> dots_;
  bool isInputEnabled_ = false;
  bool isUserPressing_ = false;
  float tileHeight_ = 1;
  bool isSuperAimEnabled_ = false;
  ColorBubbleType dotsType_ = ColorBubbleType::White;  // the colour the guide was made for
};

}  // namespace bg
