/*
 * Turns resource paths into files under the content folder and reads their text. ContentFilePath
 * checks and rewrites the path and joins it to ContentRoot; ReadContentText builds on that. The
 * folder override is shared by all threads and guarded by a mutex.
 */
#include "platform/storage/content.h"

#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "platform/storage/text_file.h"

#ifndef BG_SOURCE_CONTENT_DIR
#define BG_SOURCE_CONTENT_DIR "content"
#endif

namespace bg {
namespace {

struct RootSetting {
  std::mutex mutex;
  std::filesystem::path root;
};

RootSetting& Setting() {
  static RootSetting setting;
  return setting;
}

bool IsSafeSegment(std::string_view segment) {
  return !segment.empty() && segment != "." && segment != "..";
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::filesystem::path ContentRoot() {
  {
    RootSetting& setting = Setting();
    std::lock_guard lock(setting.mutex);
    // Returns a copy made under the lock; an empty root means that nothing was set.
    if (!setting.root.empty()) return setting.root;
  }
  const char* fromEnv = std::getenv("BUBBLEGROVE_CONTENT_DIR");
  // A variable that is set but empty counts as unset.
  if (fromEnv && *fromEnv) return fromEnv;
  return BG_SOURCE_CONTENT_DIR;
}

void SetContentRoot(std::filesystem::path root) {
  RootSetting& setting = Setting();
  std::lock_guard lock(setting.mutex);
  setting.root = std::move(root);
}

std::optional<std::filesystem::path> ContentFilePath(std::string_view resourcePath) {
  const auto refuse = [&](const char* why) -> std::optional<std::filesystem::path> {
    Log::Warning("refused resource path '" + std::string(resourcePath) + "': " + why);
    return std::nullopt;
  };
  if (resourcePath.empty()) return refuse("empty");
  if (resourcePath.find('\\') != std::string_view::npos) return refuse("backslash");
  if (resourcePath.find('\0') != std::string_view::npos) return refuse("NUL character");
  if (resourcePath.front() == '/') return refuse("absolute path");

  std::filesystem::path relative;
  size_t start = 0;
  bool first = true;
  // The "<=" catches a trailing slash: for "Levels/" (7 characters) start becomes 7, the last
  // segment is empty and the path is refused. For "Levels/7" start ends at 9 and the loop stops.
  while (start <= resourcePath.size()) {
    size_t end = resourcePath.find('/', start);
    if (end == std::string_view::npos) end = resourcePath.size();
    std::string segment(resourcePath.substr(start, end - start));
    if (!IsSafeSegment(segment)) return refuse("empty, '.' or '..' segment");
    if (first) {
      for (char& c : segment) c = LowerAscii(c);
      first = false;
    }
    relative /= segment;
    start = end + 1;
  }
  // Appends to the last name without a separator and keeps dots in it, so "a.b" becomes
  // "a.b.json".
  relative += ".json";
  return ContentRoot() / relative;
}

std::optional<std::string> ReadContentText(std::string_view resourcePath) {
  const std::optional<std::filesystem::path> file = ContentFilePath(resourcePath);
  if (!file) return std::nullopt;
  return ReadTextFile(*file);
}

}  // namespace bg
