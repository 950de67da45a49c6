#pragma once
// An orthographic 2D camera: it looks at its transform's position and shows orthographicSize
// world units above and below it; the width follows the screen's aspect ratio.
// Screen points are pixels with the origin at the bottom left; z is kept as given.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace bg {

class RenderSystem;

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height, world units
  // When the screen changes shape (a window resized, a phone turned) the camera keeps the width
  // it shows and orthographicSize follows, so a field made to fit the width still fits.
  bool keepsWidth = true;
  Color backgroundColor{0.12f, 0.35f, 0.32f, 1};

  // The first enabled camera of the world, or null.
  static Camera* main(World& world);

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  float pixelsPerUnit() const;

  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // The visible world rectangle.
  Rect WorldRect() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderSystem& system() const;
};

}  // namespace bg
