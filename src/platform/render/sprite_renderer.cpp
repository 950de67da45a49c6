/*
 * Combines a sprite's pixel layout and its object's transform into one affine matrix, from which
 * the world box, the pixel bounds and the blit are all derived. While enabled, the component is
 * registered with the RenderSystem and offers it a single part, hashed from the sprite, transform,
 * tint and flips. PartBounds and DrawPart build the same matrix chain, so a change to one must be
 * made in the other.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/render/scaled_pictures.h"

namespace bg {

// The pivot lands on the origin, so the flips, applied last, mirror about it. With a centred pivot
// and 100 pixels per unit, a 200 by 100 sprite maps pixel (0, 0) to (-1, 0.5) and (200, 100) to
// (1, -0.5).
Affine2D SpriteRenderer::SpriteToLocal(const Sprite& s, bool flipX, bool flipY) {
  float inv = s.pixelsPerUnit > 0 ? 1.f / s.pixelsPerUnit : 0.01f;
  float w = static_cast<float>(s.rect.width), h = static_cast<float>(s.rect.height);
  Affine2D m{inv, 0, 0, -inv, -s.pivot.x * w * inv, (1 - s.pivot.y) * h * inv};
  if (flipX) m = Affine2D::Scale(-1, 1) * m;
  if (flipY) m = Affine2D::Scale(1, -1) * m;
  return m;
}

Affine2D SpriteRenderer::LocalToWorld(const Transform& t) {
  Vec3 p = t.position();
  Vec3 s = t.lossyScale();
  // Applied right to left: scale, rotate, then move, so the scale follows the object's own axes.
  return Affine2D::Translate(p.x, p.y) * Affine2D::Rotate(t.rotation() * kDeg2Rad) *
         Affine2D::Scale(s.x, s.y);
}

bool SpriteRenderer::visible() const { return sprite && color.a > 0; }

Rect SpriteRenderer::bounds() const {
  if (!sprite) {
    Vec3 p = transform().position();
    return {p.x, p.y, 0, 0};
  }
  Affine2D m = LocalToWorld(transform()) * SpriteToLocal(sprite, flipX, flipY);
  float w = static_cast<float>(sprite.rect.width), h = static_cast<float>(sprite.rect.height);
  // Under rotation any corner can be the extreme one, so all four are mapped.
  Vec2 c[4] = {m.Apply({0, 0}), m.Apply({w, 0}), m.Apply({0, h}), m.Apply({w, h})};
  float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  for (auto& v : c) {
    x0 = std::min(x0, v.x); x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y); y1 = std::max(y1, v.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteRenderer::HashSprite(FrameHasher& h, const Sprite& s) {
  // The texture counts by address: repainting its pixels in place leaves the hash unchanged.
  h.Add(s.texture.get());
  h.Add(s.rect.x); h.Add(s.rect.y); h.Add(s.rect.width); h.Add(s.rect.height);
  h.Add(s.pivot);
  h.Add(s.pixelsPerUnit);
  h.Add(s.borderLeft); h.Add(s.borderBottom); h.Add(s.borderRight); h.Add(s.borderTop);
}

void SpriteRenderer::CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) {
  if (!ctx.camera) return;
  const Transform& t = transform();
  FrameHasher h;
  HashSprite(h, sprite);
  h.Add(t.position());
  h.Add(t.rotation());
  h.Add(t.lossyScale());
  h.Add(color);
  h.Add(flipX); h.Add(flipY);
  out.push_back({reinterpret_cast<uintptr_t>(static_cast<Renderable*>(this)), h.value});
}

IntRect SpriteRenderer::PartBounds(const RenderContext& ctx, size_t) {
  Affine2D m = ctx.worldToPixels * LocalToWorld(transform()) * SpriteToLocal(sprite, flipX, flipY);
  return MappedBounds(m, 0, 0, static_cast<float>(sprite.rect.width), static_cast<float>(sprite.rect.height));
}

void SpriteRenderer::DrawPart(RenderContext& ctx, size_t) {
  if (!ctx.camera || !sprite) return;
  Affine2D m = ctx.worldToPixels * LocalToWorld(transform()) * SpriteToLocal(sprite, flipX, flipY);
  BlitOptions o;
  o.tint = color;
  o.clip = ctx.clip;
  BlitPicture(ctx.target, sprite.texture, sprite.rect, m, o);
}

void SpriteRenderer::OnEnable() { world().GetSubsystem<RenderSystem>().Add(this); }
void SpriteRenderer::OnDisable() { world().GetSubsystem<RenderSystem>().Remove(this); }

}  // namespace bg
