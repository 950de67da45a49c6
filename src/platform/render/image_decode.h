#pragma once
// Decoding an image file (PNG or JPEG) received from outside, with a limit on its size.

#include <optional>
#include <string>
#include <string_view>

#include "platform/render/texture.h"

namespace bg {

// The picture as a texture (premultiplied pixels, first row at the top), or nullopt with `why`
// when the bytes are not an image or a side is over `maxSide` (checked before decoding).
std::optional<Texture> DecodeImage(std::string_view bytes, int maxSide, std::string* why = nullptr);

}  // namespace bg
