#pragma once
// The shape painter behind every picture drawn in code: a shape is a signed distance (in
// pixels, negative inside) with a colour, and coverage comes from the distance, so every edge
// is anti-aliased. Coordinates are texture pixels with y down.

#include "platform/core/math.h"
#include "platform/render/raster.h"
#include "platform/render/texture.h"

namespace bg {

// Paints one shape over what dst already holds: sdf(x, y) gives the signed distance at a pixel
// centre, shade(x, y, d) the straight colour there.
template <class Sdf, class Shade>
void PaintShape(Texture& dst, Sdf&& sdf, Shade&& shade) {
  for (int y = 0; y < dst.height(); ++y) {
    for (int x = 0; x < dst.width(); ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      float d = sdf(px, py);
      float cov = Clamp01(0.5f - d);
      if (cov <= 0) continue;
      Color c = shade(px, py, d);
      c.a *= cov;
      if (c.a <= 0) continue;
      dst.Set(x, y, BlendOver(PremultipliedPixel(c), dst.At(x, y)));
    }
  }
}

}  // namespace bg
