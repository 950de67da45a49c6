/*
 * Converts between world units and screen pixels for a view centred on the camera's transform, and
 * enlists the camera with the world's RenderSystem while it is enabled. The screen size is asked
 * of that system on each call, so a resize needs no update here. Both point conversions share
 * pixelsPerUnit and the screen's centre, which makes each the inverse of the other.
 */
#include "platform/render/camera.h"

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"

namespace bg {

Camera* Camera::main(World& world) { return world.GetSubsystem<RenderSystem>().mainCamera(); }

RenderSystem& Camera::system() const { return world().GetSubsystem<RenderSystem>(); }

int Camera::pixelWidth() const { return system().screenWidth(); }
int Camera::pixelHeight() const { return system().screenHeight(); }

float Camera::aspect() const {
  int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

float Camera::pixelsPerUnit() const {
  // The visible height is twice orthographicSize: 600 pixels at size 5 give 60 pixels per unit. A
  // size of zero or less falls back to 1.
  return orthographicSize > 0 ? static_cast<float>(pixelHeight()) / (2 * orthographicSize) : 1.f;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Vec3 c = transform().position();
  float ppu = pixelsPerUnit();
  return {c.x + (s.x - static_cast<float>(pixelWidth()) * 0.5f) / ppu,
          c.y + (s.y - static_cast<float>(pixelHeight()) * 0.5f) / ppu, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  Vec3 c = transform().position();
  float ppu = pixelsPerUnit();
  return {(w.x - c.x) * ppu + static_cast<float>(pixelWidth()) * 0.5f,
          (w.y - c.y) * ppu + static_cast<float>(pixelHeight()) * 0.5f, w.z};
}

Rect Camera::WorldRect() const {
  Vec3 c = transform().position();
  float h = orthographicSize, w = orthographicSize * aspect();
  return {c.x - w, c.y - h, 2 * w, 2 * h};
}

void Camera::OnEnable() { system().AddCamera(this); }
void Camera::OnDisable() { system().RemoveCamera(this); }

}  // namespace bg
