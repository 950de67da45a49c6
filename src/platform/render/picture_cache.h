#pragma once
// Pictures painted in code that take long to paint (the level backgrounds) are kept in the
// data folder between runs, one file each, named by a key that holds everything the picture
// is painted from (its name, size, the painting recipe) and the game's version. A file is
// used only when it is whole and was written for exactly that key; a damaged, cut or
// mismatched file is ignored and the picture painted (and written) again.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/render/texture.h"

namespace bg {

class PictureCache {
 public:
  // The folder the files go in; empty turns the cache off (the web build, where files do
  // not outlive the page). Default: "art-cache" in the data folder.
  static void SetFolder(std::optional<std::filesystem::path> folder);
  static std::filesystem::path FileFor(const std::string& key);
  // The picture stored for `key`, or null when there is none that can be trusted.
  static TexturePtr Load(const std::string& key);
  static bool Save(const std::string& key, const Texture& picture);
  // Loads the picture, or paints and stores it.
  static TexturePtr LoadOrPaint(const std::string& key, const std::function<TexturePtr()>& paint);
};

}  // namespace bg
