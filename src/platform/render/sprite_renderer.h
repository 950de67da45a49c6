#pragma once
// Draws a sprite at its object's transform, tinted by a colour, in sorting order.

#include "platform/core/component.h"
#include "platform/render/renderable.h"
#include "platform/render/texture.h"

namespace bg {

class SpriteRenderer : public Component, public Renderable {
 public:
  SpriteRenderer() = default;
  explicit SpriteRenderer(Sprite s) : sprite(std::move(s)) {}

  Sprite sprite;
  Color color = Color::White();
  int order = 0;  // sorting order; higher draws on top
  bool flipX = false, flipY = false;

  // The world-space box the sprite covers (axis aligned, rotation included).
  Rect bounds() const;

  int sortingOrder() const override { return order; }
  bool visible() const override;
  void HashState(FrameHasher& h) const override;
  void Draw(RenderContext& ctx) override;

  // Sprite pixels (y down, from the sprite rect's corner) to world units.
  static Affine2D SpriteToLocal(const Sprite& sprite, bool flipX, bool flipY);
  // An object's local space to world space.
  static Affine2D LocalToWorld(const Transform& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace bg
