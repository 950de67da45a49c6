#pragma once
// The levels a player made, kept under "My levels" in the preferences store (the player's data
// folder on the desktop, the browser's storage on the web): the list of names and each level's
// text in the content format. A level and the list are written in one commit, so a kill while
// keeping leaves the old or the new level, never a torn one. A kept level is never replaced
// unless the caller says so (the editor asks first).
//
// Export and import use files in the content format, read by the level reader with its limits
// (the same as the shipped levels): on the desktop in the "levels" folder of the data folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/level_draft.h"

namespace bg {

struct KeptLevel {
  std::string name;
  bool finished = false;  // checked without a fault when kept (else a draft)
  bool operator==(const KeptLevel&) const = default;
};

class LevelShelf {
 public:
  static constexpr size_t kMaxLevels = 100;
  static constexpr size_t kMaxNameLength = 32;

  // The kept levels, newest first. A damaged list reads as empty with `error` set (the levels'
  // own texts stay in the store).
  static std::vector<KeptLevel> List(std::string* error = nullptr);
  static bool Has(std::string_view name);
  // A name is 1 to kMaxNameLength letters, digits, spaces, '-' or '_'; `error` says why not.
  static bool IsGoodName(std::string_view name, std::string& error);
  // A name not yet kept: "My level 1", "My level 2"...
  static std::string FreeName();

  enum class Result { Kept, NameTaken, Refused };
  // Keeps `draft` under `name`. A name already kept is replaced only with `replace` (else
  // NameTaken, and nothing is written). `error` tells what was refused.
  static Result Keep(std::string_view name, const LevelDraft& draft, bool finished, bool replace, std::string& error);
  static std::optional<LevelDraft> Open(std::string_view name, std::string& error);
  static bool Remove(std::string_view name);

  // Files: "<name>.json" in ExportFolder().
  static std::filesystem::path ExportFolder();
  static bool Export(std::string_view name, const LevelDraft& draft, std::string& pathOrError);
  static std::vector<std::filesystem::path> ImportableFiles();
  static std::optional<LevelDraft> Import(const std::filesystem::path& file, std::string& error);
};

}  // namespace bg
