// PNG output for screenshots and art previews.
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/render_system.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace bg {

// Undoes the premultiplied alpha before writing, because PNG stores straight colour. Returns
// false, with a log line, for an empty texture or a failed write.
bool WritePng(const Texture& texture, const std::string& path) {
  if (texture.width() <= 0 || texture.height() <= 0) {
    Log::Error("screenshot: nothing to write to " + path);
    return false;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4);
  size_t k = 0;
  for (int y = 0; y < texture.height(); ++y) {
    const uint32_t* row = texture.Row(y);
    for (int x = 0; x < texture.width(); ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      auto ch = [&](int shift) -> uint8_t {
        uint32_t v = (p >> shift) & 0xff;
        // Opaque pixels need no change, and an alpha of 0 would divide by zero below.
        if (a == 255 || a == 0) return static_cast<uint8_t>(v);
        // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap holds a channel larger than its alpha at 255.
        return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
      };
      rgba[k++] = ch(0);
      rgba[k++] = ch(8);
      rgba[k++] = ch(16);
      rgba[k++] = static_cast<uint8_t>(a);
    }
  }
  if (!stbi_write_png(path.c_str(), texture.width(), texture.height(), 4, rgba.data(), texture.width() * 4)) {
    Log::Error("screenshot: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace bg
