/*
 * Stores the player's own levels in the preferences: one entry lists the names with their finished
 * flags, and each level's text sits under a key made from its name. Keep and Remove change the
 * list and the text in one batch, and both start from what List can read. Export and Import are a
 * separate path through .json files in a folder; they do not touch the list, and an imported level
 * is only handed back as a draft.
 */
#include "editor/level_shelf.h"

#include <algorithm>
#include <cctype>

#include "level/level_format.h"
#include "level/preference_keys.h"
#include "platform/core/log.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"
#include "platform/storage/text_file.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// The order of the vector is the order stored, and List reads the same two fields back.
std::string ListText(const std::vector<KeptLevel>& levels) {
  Json list = Json::array();
  for (const KeptLevel& k : levels) list.push_back({{"name", k.name}, {"finished", k.finished}});
  return list.dump();
}

}  // namespace

std::vector<KeptLevel> LevelShelf::List(std::string* error) {
  std::vector<KeptLevel> levels;
  const std::string text = Preferences::GetString(PreferenceKeys::EditorLevels, "");
  // No text is an empty shelf and no error. A damaged list also comes back empty, so a caller that
  // must tell the two apart has to pass `error`.
  if (text.empty()) return levels;
  std::string parseError;
  std::optional<Json> list = ParseJson(text, &parseError);
  // One bad entry refuses the whole list: a fresh empty vector is returned, not the entries read
  // so far.
  auto damaged = [&](const std::string& why) {
    Log::Error("my levels: the list is damaged (" + why + ")");
    if (error) *error = "The list of your levels is damaged (" + why + ").";
    return std::vector<KeptLevel>{};
  };
  if (!list || !list->is_array()) return damaged(list ? "not a list" : parseError);
  // Keep holds to the same limit, so a list it wrote passes here.
  if (list->size() > kMaxLevels) return damaged(std::to_string(list->size()) + " entries");
  for (const Json& entry : *list) {
    // The order of the tests matters: on a const Json, operator[] with a missing key is undefined,
    // so contains must come first.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) return damaged("an entry without a name");
    KeptLevel k;
    k.name = entry["name"].get<std::string>();
    std::string nameError;
    if (!IsGoodName(k.name, nameError)) return damaged("a bad name");
    // A missing flag, or one that is not a boolean, reads as false and does not count as damage.
    k.finished = entry.contains("finished") && entry["finished"].is_boolean() && entry["finished"].get<bool>();
    levels.push_back(std::move(k));
  }
  return levels;
}

bool LevelShelf::Has(std::string_view name) {
  const auto levels = List();
  return std::any_of(levels.begin(), levels.end(), [&](const KeptLevel& k) { return k.name == name; });
}

bool LevelShelf::IsGoodName(std::string_view name, std::string& error) {
  if (name.empty()) {
    error = "A level needs a name.";
    return false;
  }
  // size() counts bytes, not letters.
  if (name.size() > kMaxNameLength) {
    error = "A name takes at most " + std::to_string(kMaxNameLength) + " characters.";
    return false;
  }
  for (char ch : name) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes above 127.
    const auto u = static_cast<unsigned char>(ch);
    if (!std::isalnum(u) && ch != ' ' && ch != '-' && ch != '_') {
      error = "A name takes letters, digits, spaces, '-' and '_' only.";
      return false;
    }
  }
  return true;
}

std::string LevelShelf::FreeName() {
  const auto levels = List();
  // Takes the lowest free number, so gaps are filled: with "My level 1" and "My level 3" kept, it
  // gives "My level 2". The list is finite, so the loop ends.
  for (size_t n = 1;; ++n) {
    std::string name = "My level " + std::to_string(n);
    if (std::none_of(levels.begin(), levels.end(), [&](const KeptLevel& k) { return k.name == name; })) return name;
  }
}

LevelShelf::Result LevelShelf::Keep(std::string_view name, const LevelDraft& draft, bool finished, bool replace,
                                    std::string& error) {
  if (!IsGoodName(name, error)) return Result::Refused;
  const std::string text = draft.ToText();
  if (text.empty() || text.size() > kMaxLevelFileBytes) {
    error = text.empty() ? "The level cannot be written." : "The level is too large to keep.";
    return Result::Refused;
  }
  std::string listError;
  std::vector<KeptLevel> levels = List(&listError);
  // Without this stop, the empty vector from a damaged list would be saved over it, and the names
  // still in it would be gone.
  if (!listError.empty()) {
    error = listError + " Nothing was kept, so that it is not lost.";
    return Result::Refused;
  }
  auto it = std::find_if(levels.begin(), levels.end(), [&](const KeptLevel& k) { return k.name == name; });
  if (it != levels.end()) {
    // NameTaken leaves `error` unset. The caller can tell it from a refusal and call again with
    // `replace`.
    if (!replace) return Result::NameTaken;
    levels.erase(it);
  } else if (levels.size() >= kMaxLevels) {
    error = "You keep " + std::to_string(kMaxLevels) + " levels already: remove one first.";
    return Result::Refused;
  }
  // The level kept last goes to the front, so replacing a level also moves it to the top.
  levels.insert(levels.begin(), KeptLevel{std::string(name), finished});
  PreferenceBatch batch;
  batch.SetString(PreferenceKeys::EditorLevelKey(name), text).SetString(PreferenceKeys::EditorLevels, ListText(levels));
  if (!Preferences::Commit(batch)) {
    error = "The level could not be written to the game's storage.";
    return Result::Refused;
  }
  return Result::Kept;
}

std::optional<LevelDraft> LevelShelf::Open(std::string_view name, std::string& error) {
  const std::string text = Preferences::GetString(PreferenceKeys::EditorLevelKey(name), "");
  // Keep refuses empty text, so an empty value here means that nothing is stored under the name.
  // The list itself is not asked.
  if (text.empty()) {
    error = "\"" + std::string(name) + "\" is not kept any more.";
    return std::nullopt;
  }
  return LevelDraft::FromText(text, name, error);
}

bool LevelShelf::Remove(std::string_view name) {
  std::vector<KeptLevel> levels = List();
  auto it = std::find_if(levels.begin(), levels.end(), [&](const KeptLevel& k) { return k.name == name; });
  // A damaged list reads as empty, so this returns before anything is written over it. False can
  // also mean that the commit below failed.
  if (it == levels.end()) return false;
  levels.erase(it);
  PreferenceBatch batch;
  batch.DeleteKey(PreferenceKeys::EditorLevelKey(name)).SetString(PreferenceKeys::EditorLevels, ListText(levels));
  return Preferences::Commit(batch);
}

std::filesystem::path LevelShelf::ExportFolder() { return PersistentDataPath() / "levels"; }

// `pathOrError` holds the written file's path on success and the message on failure.
bool LevelShelf::Export(std::string_view name, const LevelDraft& draft, std::string& pathOrError) {
  if (!IsGoodName(name, pathOrError)) return false;
  const std::filesystem::path folder = ExportFolder();
  const std::filesystem::path file = folder / (std::string(name) + ".json");
  if (!CreateFolders(folder) || !WriteTextFile(file, draft.ToText())) {
    pathOrError = "The level could not be written to " + file.string() + ".";
    return false;
  }
  pathOrError = file.string();
  return true;
}

std::vector<std::filesystem::path> LevelShelf::ImportableFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error_code forms, a folder that does not exist gives an empty list, not an exception.
  for (std::filesystem::directory_iterator it(ExportFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
    // The cut comes before the sort and follows the directory's own order, so with more files than
    // kMaxLevels the ones listed need not be the first by name.
    if (files.size() >= kMaxLevels) break;
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<LevelDraft> LevelShelf::Import(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // The size is asked before reading, so a file over the limit is not loaded into memory.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.filename().string() + ": cannot be read";
    return std::nullopt;
  }
  if (size > kMaxLevelFileBytes) {
    error = file.filename().string() + ": (file): " + std::to_string(size) + " bytes, more than the limit of " +
            std::to_string(kMaxLevelFileBytes);
    return std::nullopt;
  }
  std::optional<std::string> text = ReadTextFile(file);
  if (!text) {
    error = file.filename().string() + ": cannot be read";
    return std::nullopt;
  }
  return LevelDraft::FromText(*text, file.filename().string(), error);
}

}  // namespace bg
