/*
 * Paints images and text labels into a target texture, and tells the caller which target pixels
 * each may touch or fully covers. Each call gets a UiDrawContext with the box in own units (y up),
 * the map to target pixels (y down), the clip and the group opacity. Bounds, opaque area and
 * drawing work out the same geometry separately, so a change to how something is drawn has to be
 * carried into the other two. Text keeps its last layout together with the key it was made from;
 * PixelBounds and DrawUi both refresh it through UpdateLayout, so either may come first.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/font.h"
#include "platform/render/scaled_pictures.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/rect_transform.h"

namespace bg {

RectTransform& Graphic::rectTransform() const { return RectTransform::Of(gameObject()); }

Color Graphic::drawColor() const {
  // Channel by channel, alpha included: a colour at alpha 0.5 under a tint of alpha 0.6 is drawn
  // at 0.3.
  return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b, color.a * stateTint_.a};
}

void Graphic::HashUi(FrameHasher& h) const {
  h.Add(color);
  h.Add(stateTint_);
}

IntRect Graphic::PixelBounds(const UiDrawContext& ctx) {
  const Rect& r = ctx.rect;
  return MappedBounds(ctx.localToPixels, r.x, r.y, r.width, r.height);
}

namespace {

const Texture& WhitePixel() {
  // White times the tint is the tint itself, so one stretched texel paints a turned box in a plain
  // colour.
  static const Texture white(1, 1, 0xffffffffu);
  return white;
}

// Maps a part of a picture (src pixels, y down) onto a local box (own units, y up).
Affine2D MapOnto(const Affine2D& localToPixels, Rect dst, float srcW, float srcH) {
  // The negative y scale flips the picture: for 40 rows on a box from y 10 to 30, row 0 lands at
  // 30 and row 40 at 40 * -0.5 + 30 = 10. Neither source size may be zero.
  Affine2D srcToLocal{dst.width / srcW, 0, 0, -dst.height / srcH, dst.x, dst.y + dst.height};
  return localToPixels * srcToLocal;
}

}  // namespace

void Image::SetNativeSize() {
  if (!sprite) return;
  auto& rt = rectTransform();
  Vec2 size = sprite.size() / (sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 1.f);
  Rect parent = rt.rect();
  // Keep the anchored span; set what the size adds to it so the box equals the sprite.
  rt.sizeDelta = rt.sizeDelta + (size - Vec2{parent.width, parent.height});
}

void Image::HashUi(FrameHasher& h) const {
  Graphic::HashUi(h);
  SpriteRenderer::HashSprite(h, sprite);
  h.Add(static_cast<int>(type));
  h.Add(static_cast<int>(fillMethod));
  h.Add(fillAmount);
  h.Add(fillOrigin);
  h.Add(fillClockwise);
  h.Add(preserveAspect);
}

namespace {

// Whether every pixel of a part of a picture is opaque; pictures do not change once made, so
// the answer is kept (with a weak reference, so a new picture at a freed address is looked at
// afresh).
bool WhollyOpaque(const Sprite& s) {
  struct Seen {
    std::weak_ptr<const Texture> texture;
    IntRect rect;
    bool opaque;
  };
  static std::vector<Seen> seen;
  const Texture* t = s.texture.get();
  // Entries of freed pictures go first, which also makes room under the limit below.
  std::erase_if(seen, [](const Seen& e) { return e.texture.expired(); });
  for (const Seen& e : seen) {
    if (e.texture.lock().get() == t && e.rect == s.rect) return e.opaque;
  }
  const IntRect r = IntRect::Intersect(s.rect, t->Bounds());
  // A part that reaches outside its texture counts as not opaque, and the loop then reads no row
  // of it.
  bool opaque = r == s.rect && !r.Empty();
  for (int y = r.y; opaque && y < r.y + r.height; ++y) {
    const uint32_t* row = t->Row(y) + r.x;
    for (int x = 0; x < r.width; ++x) {
      if ((row[x] >> 24) != 255) {
        opaque = false;
        break;
      }
    }
  }
  // Once 256 live entries are held, further parts are scanned again on every call; the answer
  // stays right, only slower.
  if (seen.size() < 256) seen.push_back({s.texture, s.rect, opaque});
  return opaque;
}

}  // namespace

IntRect Image::OpaqueRect(const UiDrawContext& ctx) {
  Color c = drawColor();
  c.a *= ctx.alpha;
  const Affine2D& m = ctx.localToPixels;
  // An empty result claims nothing and is the answer whenever full cover is in doubt: see-through
  // colour or group, or a turned box.
  if (c.a < 1 || std::fabs(m.b) >= 1e-6f || std::fabs(m.c) >= 1e-6f) return {};
  const Rect& r = ctx.rect;
  if (!sprite) {
    // The same box DrawUi fills.
    Vec2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
    int x0 = static_cast<int>(std::lround(std::min(a.x, b.x))), x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
    int y0 = static_cast<int>(std::lround(std::min(a.y, b.y))), y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
    return {x0, y0, x1 - x0, y1 - y0};
  }
  if (type != ImageType::Simple || preserveAspect || !WhollyOpaque(sprite)) return {};
  // Inside the picture's edge, where each pixel blends opaque texels only: a texel's width
  // and a pixel more from each side.
  const float sw = static_cast<float>(sprite.rect.width), sh = static_cast<float>(sprite.rect.height);
  // A picture 64 texels wide drawn 200 pixels wide has texels of 3.125 pixels, so 4 + 2 = 6 pixels
  // are left out on each side.
  const int mx = static_cast<int>(std::ceil(std::fabs(m.a) * r.width / sw)) + 2;
  const int my = static_cast<int>(std::ceil(std::fabs(m.d) * r.height / sh)) + 2;
  IntRect box = MappedBounds(m, r.x, r.y, r.width, r.height);
  box = {box.x + mx, box.y + my, box.width - 2 * mx, box.height - 2 * my};
  return box.Empty() ? IntRect{} : box;
}

void Image::DrawUi(UiDrawContext& ctx) {
  Color c = drawColor();
  c.a *= ctx.alpha;
  if (c.a <= 0) return;
  Rect r = ctx.rect;
  BlitOptions o;
  o.tint = c;
  o.clip = ctx.clip;
  if (!sprite) {
    const Affine2D& m = ctx.localToPixels;
    if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f) {
      // A plain box on whole pixels: the pixels whose centres are inside it.
      Vec2 a = m.Apply({r.x, r.y}), b = m.Apply({r.x + r.width, r.y + r.height});
      // Edges at 10.4 and 20.6 round to 10 and 21, giving 11 pixels. Boxes that share an edge
      // round it alike, so they neither overlap nor leave a gap. min and max are needed because
      // the map flips y.
      int x0 = static_cast<int>(std::lround(std::min(a.x, b.x))), x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
      int y0 = static_cast<int>(std::lround(std::min(a.y, b.y))), y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
      FillRect(ctx.target, {x0, y0, x1 - x0, y1 - y0}, c, ctx.clip);
      return;
    }
    o.clampEdges = true;
    Blit(ctx.target, WhitePixel(), {0, 0, 1, 1}, MapOnto(ctx.localToPixels, r, 1, 1), o);
    return;
  }
  const Texture& tex = *sprite.texture;
  const IntRect sr = sprite.rect;
  const float sw = static_cast<float>(sr.width), sh = static_cast<float>(sr.height);

  if (preserveAspect && type != ImageType::Sliced && sw > 0 && sh > 0) {
    // The smaller ratio fits both ways: a 200 x 100 sprite in a 100 x 100 box gets k = 0.5 and
    // becomes 100 x 50, moved up by 25 to sit in the middle.
    float k = std::min(r.width / sw, r.height / sh);
    float w = sw * k, h = sh * k;
    r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
  }

  // Corners keep their size while the edges and the middle stretch. A sliced image without borders
  // falls through to the plain stretch at the end.
  if (type == ImageType::Sliced && sprite.HasBorder()) {
    float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 1.f;
    float l = sprite.borderLeft / ppu, rr = sprite.borderRight / ppu;
    float b = sprite.borderBottom / ppu, t = sprite.borderTop / ppu;
    // A box smaller than its borders shrinks them evenly.
    float kx = l + rr > r.width ? r.width / (l + rr) : 1.f;
    float ky = b + t > r.height ? r.height / (b + t) : 1.f;
    // Borders of 30 and 30 in a box 40 wide are scaled by 40 / 60 to 20 each, which leaves no
    // middle column.
    l *= kx; rr *= kx; b *= ky; t *= ky;
    float sx[4] = {0, sprite.borderLeft, sw - sprite.borderRight, sw};
    float sy[4] = {0, sprite.borderTop, sh - sprite.borderBottom, sh};  // from the top
    float dx[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    float dy[4] = {r.y + r.height, r.y + r.height - t, r.y + b, r.y};  // from the top, y up
    o.clampEdges = true;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        float pw = sx[col + 1] - sx[col], ph = sy[row + 1] - sy[row];
        Rect d{dx[col], dy[row + 1], dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
        // Missing borders and a squeezed-out middle give pieces of no size, which would divide by
        // zero in MapOnto.
        if (pw <= 0 || ph <= 0 || d.width <= 0 || d.height <= 0) continue;
        IntRect piece{sr.x + static_cast<int>(sx[col]), sr.y + static_cast<int>(sy[row]),
                      static_cast<int>(pw), static_cast<int>(ph)};
        BlitPicture(ctx.target, sprite.texture, piece, MapOnto(ctx.localToPixels, d, pw, ph), o);
      }
    }
    return;
  }

  if (type == ImageType::Filled) {
    float a = Clamp01(fillAmount);
    if (a <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      // The cut falls on whole texels and the box is sized from the cut, not from the amount, so
      // the picture is not stretched: 0.25 of 10 texels is 2.5, rounds to 3, and fills 3/10 of the
      // width.
      int cut = static_cast<int>(std::lround(sw * a));
      if (cut <= 0) return;
      Rect d = r;
      d.width = r.width * static_cast<float>(cut) / sw;
      IntRect piece{sr.x, sr.y, cut, sr.height};
      // Box and piece move together, so the texels shown stay where they are in the full picture.
      if (fillOrigin == 1) {
        d.x = r.x + r.width - d.width;
        piece.x = sr.x + sr.width - cut;
      }
      Blit(ctx.target, tex, piece, MapOnto(ctx.localToPixels, d, static_cast<float>(cut), sh), o);
      return;
    }
    if (fillMethod == FillMethod::Vertical) {
      int cut = static_cast<int>(std::lround(sh * a));
      if (cut <= 0) return;
      Rect d = r;
      d.height = r.height * static_cast<float>(cut) / sh;
      IntRect piece{sr.x, sr.y + sr.height - cut, sr.width, cut};  // the bottom rows
      if (fillOrigin == 1) {
        d.y = r.y + r.height - d.height;
        piece.y = sr.y;
      }
      Blit(ctx.target, tex, piece, MapOnto(ctx.localToPixels, d, sw, static_cast<float>(cut)), o);
      return;
    }
    // Radial fill keeps the whole picture and box and leaves the cutting to the blit; fillOrigin
    // plays no part. The centre is given in target pixels, taken after any aspect fit.
    o.radial.enabled = true;
    o.radial.amount = a;
    o.radial.clockwise = fillClockwise;
    o.radial.center = ctx.localToPixels.Apply(r.Center());
  }
  BlitPicture(ctx.target, sprite.texture, sr, MapOnto(ctx.localToPixels, r, sw, sh), o);
}

void Text::HashUi(FrameHasher& h) const {
  Graphic::HashUi(h);
  h.Add(static_cast<uint64_t>(std::hash<std::string>{}(text)));
  h.Add(fontSize);
  h.Add(bold);
  h.Add(static_cast<int>(alignment));
  h.Add(wrap);
  h.Add(richText);
  h.Add(lineSpacing);
  h.Add(outlineColor);
  h.Add(outlineWidth);
}

Vec2 Text::UpdateLayout(const UiDrawContext& ctx) {
  float ppu = ctx.pixelsPerUnit;
  Rect r = ctx.rect;
  // Sizes are compared in whole pixels, so a change too small to alter the rounding keeps the old
  // layout. The draw colour is part of the key because it goes into the layout's style; the group
  // opacity is not, so fading a group does not lay the text out again. Anything new that
  // LayoutText depends on must join the key.
  Key key{text, static_cast<int>(std::lround(fontSize * ppu)),
          static_cast<int>(std::lround(r.width * ppu)), static_cast<int>(std::lround(r.height * ppu)),
          bold, wrap, richText, static_cast<int>(alignment), lineSpacing, drawColor()};
  if (!(key == key_)) {
    key_ = key;
    TextStyle style;
    style.fontSize = static_cast<float>(key.pixelSize);
    style.unitScale = ppu;
    style.color = key.color;
    style.bold = bold;
    style.alignment = alignment;
    style.wrap = wrap;
    style.richText = richText;
    style.lineSpacing = lineSpacing;
    layout_ = LayoutText(text, style, static_cast<float>(key.boxW), static_cast<float>(key.boxH));
    preferred_ = {layout_.width / ppu, layout_.height / ppu};
  }
  const Affine2D& m = ctx.localToPixels;
  // An upright box has a negative y scale, since own units go up and pixels down; its top-left
  // corner is then the text's.
  if (std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && m.a > 0 && m.d < 0) return m.Apply({r.x, r.y + r.height});
  // Turned with a parent (the amounts on a wheel), at any angle: the text stays upright, its box
  // centred where the rectangle's centre went.
  const Vec2 centre = m.Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
  // The key holds the box in pixels, so this is plain pixel arithmetic: a centre at x 100 with a
  // box 60 wide starts at 70.
  return {centre.x - static_cast<float>(key_.boxW) * 0.5f, centre.y - static_cast<float>(key_.boxH) * 0.5f};
}

int Text::OutlinePixels(float ppu) const {
  // A wanted outline never rounds away: a width of 0.3 at one pixel per unit still gives 1.
  return outlineWidth > 0 && outlineColor.a > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
}

IntRect Text::PixelBounds(const UiDrawContext& ctx) {
  if (text.empty() || !Fonts::Regular()) return {};
  Vec2 topLeft = UpdateLayout(ctx);
  // The same corner and outline width as in DrawUi, so the bounds take in the outline as well as
  // the letters.
  return TextLayoutBounds(layout_, topLeft.x, topLeft.y, OutlinePixels(ctx.pixelsPerUnit));
}

void Text::DrawUi(UiDrawContext& ctx) {
  if (text.empty() || !Fonts::Regular()) return;
  Vec2 topLeft = UpdateLayout(ctx);
  DrawTextLayout(ctx.target, layout_, topLeft.x, topLeft.y, ctx.clip, OutlinePixels(ctx.pixelsPerUnit), outlineColor,
                 ctx.alpha);
}

}  // namespace bg
