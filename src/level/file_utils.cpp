#include "level/file_utils.h"

#include <charconv>
#include <filesystem>

#include "level/level_format.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"

namespace bg {

namespace {

// The number a level path ends in ("Levels/12" gives 12), or 0.
int NumberOfPath(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view tail = slash == std::string_view::npos ? path : path.substr(slash + 1);
  int n = 0;
  auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
  return ec == std::errc() && end == tail.data() + tail.size() ? n : 0;
}

// The file as authors know it ("content/levels/7.json") for messages.
std::string DisplayName(std::string_view path) {
  auto file = ContentFilePath(path);
  if (!file) return std::string(path);
  auto rel = file->lexically_relative(ContentRoot().parent_path());
  return (rel.empty() ? *file : rel).generic_string();
}

}  // namespace

std::string FileUtils::LevelPath(int levelNum) { return "Levels/" + std::to_string(levelNum); }

std::unique_ptr<LevelInfo> FileUtils::LoadLevelAt(std::string_view path, std::string& error) {
  error.clear();
  auto text = ReadContentText(path);
  if (!text) return nullptr;  // missing: not a fault, the map asks about levels past the last
  return ParseLevel(*text, DisplayName(path), NumberOfPath(path), error);
}

std::unique_ptr<LevelInfo> FileUtils::LoadLevel(int levelNum) {
  std::string error;
  auto level = LoadLevelAt(LevelPath(levelNum), error);
  if (!level && !error.empty()) Log::Error(error);
  return level;
}

int FileUtils::LastShippedLevel() {
  // The level files' names, from one listing of their folder (no parsing, and at most
  // kMaxLevels files looked at): asked only when a level is chosen.
  auto first = ContentFilePath(LevelPath(1));
  if (!first) return 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(first->parent_path(), ec), end;
  int last = 0;
  for (int seen = 0; !ec && it != end && seen < kMaxLevels; it.increment(ec), ++seen) {
    const std::filesystem::path& file = it->path();
    if (file.extension() != ".json") continue;
    const int n = NumberOfPath(file.stem().string());
    if (n > last && n <= kMaxLevels) last = n;
  }
  return last;
}

bool FileUtils::FileExists(std::string_view path) {
  std::string error;
  auto level = LoadLevelAt(path, error);
  if (!level && !error.empty()) Log::Error(error);
  return level != nullptr;
}

}  // namespace bg
