/*
 * Turns a press, drag and release on the field into a shot, and draws the dotted guide along the
 * aim. Each Update reads the first touch, or else the mouse. A press starts an aim, each move
 * casts a ray and keeps the last direction that met a wall or a bubble, and the release hands that
 * direction to PlayerBubbles. The dots share their shown state with the input switch: hiding them
 * also turns input off, and SetInputEnabled(true) turns it on again and shows them.
 */
#include "play/shooter.h"

#include "level/bubble.h"
#include "platform/core/wiring.h"
#include "platform/core/world.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tweens.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "play/aim_guide.h"
#include "play/player_bubbles.h"
#include "play/play_field.h"

namespace bg {

namespace {

constexpr float DotFadeDuration = 1.f;

SpriteRenderer* DotRenderer(GameObject& dot) { return dot.GetComponentInChildren<SpriteRenderer>(true); }

// A dot with no renderer reads as fully transparent, and setting its alpha does nothing.
float DotAlpha(GameObject& dot) {
  SpriteRenderer* r = DotRenderer(dot);
  return r ? r->color.a : 0.f;
}

void SetDotAlpha(GameObject& dot, float a) {
  if (SpriteRenderer* r = DotRenderer(dot)) r->color.a = a;
}

}  // namespace

void Shooter::Start() {
  Wired(PlayField, "Shooter.PlayField");
  Wired(PlayerBubbles, "Shooter.PlayerBubbles");
  Wired(PrimaryBubblePivot, "Shooter.PrimaryBubblePivot");
}

// World height below which a pointer does not aim. A pivot on the canvas has to be converted to
// world space before it can be compared; with no pivot the shooter's own height serves.
float Shooter::PivotHeight() const {
  GameObject* pivot = PrimaryBubblePivot.get();
  if (!pivot) return transform().position().y;
  if (auto* rect = pivot->GetComponent<RectTransform>()) return CanvasUtils::CanvasToWorldPoint(*rect).y;
  return pivot->transform().position().y;
}

Vec2 Shooter::AimDirectionFor(Vec2 screenPoint) const {
  Camera* camera = Camera::main(world());
  if (!camera) return {};
  Vec3 w = camera->ScreenToWorldPoint(Vec3(screenPoint.x, screenPoint.y, 0));
  return AimGuide::DirectionTo(transform().position(), w);
}

void Shooter::Update() {
  if (!isInputEnabled_) return;
  if (PlayField && !PlayField->CanPlayerShoot()) return;
  const Input& input = world().input;
  Camera* camera = Camera::main(world());
  auto worldY = [&](Vec2 screen) {
    return camera ? camera->ScreenToWorldPoint(Vec3(screen.x, screen.y, 0)).y : screen.y;
  };
  // A press aims at once, so one on a control of the interface (the pause button over the
  // field) must not start an aim: it is the control's tap only.
  UiSystem* ui = world().FindSubsystem<UiSystem>();
  // Looks only at the first hit and climbs its parents, because the object hit may be a label or
  // image inside the control that holds the handler.
  auto onControl = [&](Vec2 screen) {
    if (!ui) return false;
    const std::vector<RaycastHit> hits = ui->RaycastAll(screen);
    if (hits.empty()) return false;
    for (const Transform* t = &hits.front().gameObject->transform(); t; t = t->parent()) {
      if (t->gameObject().GetComponent<PointerHandler>()) return true;
    }
    return false;
  };
  // The pivot's own height still aims: with the pivot at -4, a press at -4 starts an aim and one
  // at -4.1 does not.
  auto aims = [&](Vec2 screen) { return worldY(screen) >= PivotHeight() && !onControl(screen); };

  // The touch branch returns at its end, so a pointer mirrored as both touch and mouse is not
  // handled twice in one frame.
  if (input.touchCount() > 0) {
    const Touch& t = input.GetTouch(0);
    switch (t.phase) {
      case TouchPhase::Began:
        if (aims(t.position)) {
          isMouseDown_ = true;
          // Down comes first because Move ignores calls until the press is marked; moving at once
          // lets a tap without a drag have a direction to shoot in.
          HandleTouchDown();
          HandleTouchMove(t.position);
        }
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        isMouseDown_ = false;
        HandleTouchUp();
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        // A press that began on a control or below the pivot never set this flag, so dragging it
        // onto the field does not start an aim.
        if (!isMouseDown_) break;
        if (worldY(t.position) < PivotHeight()) {
          isMouseDown_ = false;
          CancelPress();
        } else {
          HandleTouchMove(t.position);
        }
        break;
    }
    return;
  }

  // A mouse without touches (a desktop window whose backend does not mirror the pointer).
  Vec2 m = input.mousePosition();
  if (input.GetMouseButtonDown(0)) {
    if (aims(m)) {
      isMouseDown_ = true;
      HandleTouchDown();
      HandleTouchMove(m);
    }
  } else if (input.GetMouseButtonUp(0)) {
    isMouseDown_ = false;
    HandleTouchUp();
  } else if (input.GetMouseButton(0) && isMouseDown_) {
    if (worldY(m) < PivotHeight()) {
      isMouseDown_ = false;
      CancelPress();
      HandleTouchUp();
    } else {
      HandleTouchMove(m);
    }
  }
}

void Shooter::HandleTouchDown() {
  isUserPressing_ = true;
  hitDetected_ = false;
}

void Shooter::CancelPress() {
  hitDetected_ = false;
  HideDots();
}

void Shooter::HandleTouchMove(Vec2 screenPoint) {
  if (!isUserPressing_) return;
  Vec2 dir = AimDirectionFor(screenPoint);
  if (!AimGuide::IsSteepEnough(dir, MaxAngle)) {
    CancelPress();
    return;
  }
  if (dotsHidden_) ShowDots();
  Vec3 origin = transform().position();
  RaycastHit2D hit = Physics2D::Of(world()).Raycast(origin.xy(), dir);
  if (hit) {
    std::string_view layer = Layers::LayerToName(hit.layer);
    // A ray that meets neither layer leaves the previous hit and direction in place, so the
    // release shoots along the last direction that did, which is also the one the dots show.
    if (layer == "Wall" || layer == "Bubble") {
      hitDetected_ = true;
      hitPoint_ = hit.point;
      shootDir_ = dir;
    }
  }
  OrientDots();
}

void Shooter::HandleTouchUp() {
  isUserPressing_ = false;
  if (dotsHidden_) return;
  if (hitDetected_) {
    // Cleared before the shot so that one aim gives at most one bubble.
    hitDetected_ = false;
    if (PlayerBubbles) PlayerBubbles->ShootBubble(shootDir_, hitPoint_);
  }
  // Comes after ShootBubble, so input ends up off whatever that call did to it.
  HideDots();
}

void Shooter::OrientDots() {
  Camera* camera = Camera::main(world());
  // Without a camera the edges lie so far out that the guide in effect meets no side.
  float left = camera ? camera->ScreenToWorldPoint(Vec3(0, 0, 0)).x : -1e9f;
  float right = camera ? camera->ScreenToWorldPoint(Vec3(static_cast<float>(camera->pixelWidth()), 0, 0)).x : 1e9f;
  std::vector<AimGuide::Dot> layout =
      AimGuide::Layout(shootDir_, static_cast<int>(dots_.size()), left, right, tileHeight_);
  for (size_t i = 0; i < dots_.size() && i < layout.size(); ++i) {
    GameObject* dot = dots_[i].get();
    if (!dot) continue;
    Vec3 p = dot->transform().localPosition;
    dot->transform().localPosition = {layout[i].offset.x, layout[i].offset.y, p.z};
    // A negative alpha means the layout leaves this dot's fade alone. Otherwise the running fade
    // is killed first, or it would overwrite the value set here.
    if (layout[i].alpha >= 0) {
      Tweens::Kill(*dot);
      SetDotAlpha(*dot, layout[i].alpha);
    }
  }
}

// The flag must be set before the rebuild, which picks the number of dots from it; the remembered
// type keeps their colour.
void Shooter::ApplySuperAim() {
  isSuperAimEnabled_ = true;
  CreateColorDots(dotsType_);
}

void Shooter::CreateColorDots(ColorBubbleType type) {
  dotsType_ = type;
  for (ObjRef& d : dots_) {
    if (GameObject* dot = d.get()) world().Destroy(*dot);
  }
  dots_.clear();
  CreateDots(isSuperAimEnabled_ ? AimGuide::SuperAimMaxDots : AimGuide::DefaultMaxDots,
             AimGuide::GetBubbleColor(type));
  if (MarkedDot) {
    const Sprite marked = MarkedDot(type);
    for (ObjRef& d : dots_) {
      if (SpriteRenderer* r = d.get() ? DotRenderer(*d.get()) : nullptr) r->sprite = marked;
    }
  }
}

void Shooter::CreateDots(int numDots, Color currentColor) {
  for (int i = 0; i < numDots; ++i) {
    GameObject* dot = nullptr;
    if (DotTemplate) {
      dot = &DotTemplate(world(), &transform());
    } else {
      dot = &world().CreateObject("Dot", &transform());
    }
    if (dot->transform().parent() != &transform()) dot->transform().SetParent(&transform(), false);
    // New dots all sit on the shooter until OrientDots spreads them on the next aim.
    dot->transform().localPosition = {0, 0, 0};
    if (SpriteRenderer* r = DotRenderer(*dot)) {
      // The guide keeps its shown or hidden state across a change of colour.
      r->color = {currentColor.r, currentColor.g, currentColor.b, dotsHidden_ ? 0.f : 1.f};
    }
    dots_.emplace_back(dot);
  }
}

void Shooter::FadeDots(float alpha) {
  Tweens& tweens = Tweens::Of(world());
  for (ObjRef& d : dots_) {
    GameObject* dot = d.get();
    if (!dot) continue;
    // A fade still running the other way would fight the new one over the same alpha.
    Tweens::Kill(*dot);
    tweens.Fade(
        *dot, [dot] { return DotAlpha(*dot); }, [dot](float a) { SetDotAlpha(*dot, a); }, alpha,
        DotFadeDuration);
  }
}

void Shooter::ShowDots() {
  dotsHidden_ = false;
  FadeDots(1.f);
}

void Shooter::HideDots() {
  dotsHidden_ = true;
  isInputEnabled_ = false;
  FadeDots(0.f);
}

// Enabling fades the guide in before any press, with the dots wherever they were last laid out.
void Shooter::SetInputEnabled(bool enabled) {
  isInputEnabled_ = enabled;
  if (enabled) {
    ShowDots();
  } else {
    HideDots();
  }
}

}  // namespace bg
