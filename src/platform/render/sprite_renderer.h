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
  void CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) override;
  IntRect PartBounds(const RenderContext& ctx, size_t index) override;
  void DrawPart(RenderContext& ctx, size_t index) override;

  // Sprite pixels (y down, from the sprite rect's corner) to world units.
  static Affine2D SpriteToLocal(const Sprite& sprite, bool flipX, bool flipY);
  // An object's local space to world space.
  static Affine2D LocalToWorld(const Transform& t);
  // Folds a sprite's picture (texture, part, placement, nine-slice borders) into a hash.
  static void HashSprite(FrameHasher& h, const Sprite& sprite);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace bg
