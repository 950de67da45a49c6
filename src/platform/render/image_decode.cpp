/*
 * Turns PNG or JPEG bytes held in memory into a premultiplied texture through stb_image. The steps
 * go from cheap to costly: length, header, size limit, then the full decode.
 */
#include "platform/render/image_decode.h"

#include <climits>

// Profile pictures come as PNG or JPEG; the other formats stay out of the build.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace bg {

std::optional<Texture> DecodeImage(std::string_view bytes, int maxSide, std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<Texture> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // stb_image takes the length as an int, so longer data could not be passed on.
  if (bytes.empty() || bytes.size() > INT_MAX) return fail("no image data");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return fail("not an image");
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return fail("image too large");
  // The 4 asks for RGBA whatever the file holds; a picture without alpha comes out opaque.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
  if (!pixels) return fail("image does not decode");
  Texture t(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
      t.Set(x, y, PremultipliedPixel(Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}));
    }
  }
  // stb_image allocated this buffer, and the returns above all happen before it exists.
  stbi_image_free(pixels);
  return t;
}

}  // namespace bg
