#pragma once
// Level definitions by number: "Levels/7" is content/levels/7.json.

#include <memory>
#include <string>
#include <string_view>

#include "level/level_info.h"

namespace bg {

class FileUtils {
 public:
  // The definition of level `levelNum`, or null when it is missing or broken. A broken file is
  // logged with the file and the field at fault; the level then simply counts as missing.
  static std::unique_ptr<LevelInfo> LoadLevel(int levelNum);
  // True when a level definition loads from this resource path ("Levels/12").
  static bool FileExists(std::string_view path);
  // "Levels/" followed by the number in decimal.
  static std::string LevelPath(int levelNum);
  // The highest level number with a definition file (0 when there is none), from the file
  // names. A stored level number is compared with it, never counted down or up to.
  static int LastShippedLevel();
  static constexpr int kMaxLevels = 5000;
  // Loads from a resource path; the error line is returned rather than logged.
  static std::unique_ptr<LevelInfo> LoadLevelAt(std::string_view path, std::string& error);
};

}  // namespace bg
