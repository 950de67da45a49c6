#pragma once
// Pictures drawn at another size than they were made at (a bubble made for the field shown
// small on the home screen, a sign painted at twice its size) would be resampled at every
// frame that paints them. Instead each is resampled once for each whole-pixel size it is
// drawn at and kept, and the frame draws the kept copy one to one (or only turns it). The
// copies live while their picture does, within a memory budget: the least recently drawn go
// first.

#include <cstddef>

#include "platform/render/raster.h"
#include "platform/render/texture.h"

namespace bg {

// Draws `rect` of `picture` mapped by `m` like Blit, through a kept copy at the size `m` draws
// it at. A picture drawn at its own size, partly filled around a centre or stretched to no
// size at all goes straight to Blit. Axis-aligned copies snap to whole pixels (at most half a
// pixel of size and place); turned ones keep their exact place.
void BlitPicture(Texture& dst, const TexturePtr& picture, IntRect rect, const Affine2D& m,
                 const BlitOptions& options = {});

struct ScaledPictureStats {
  size_t copies = 0;
  size_t bytes = 0;
  size_t made = 0;  // copies resampled since the start (a copy drawn again adds nothing)
};
ScaledPictureStats ScaledPicturesStats();
// Drops every kept copy (tests; a change of screen size makes new sizes anyway).
void ClearScaledPictures();

}  // namespace bg
