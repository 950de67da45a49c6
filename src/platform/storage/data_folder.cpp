/*
 * Picks the game's data folder from environment variables, with the user database and then the
 * current folder as fallbacks for the home, and creates folders one level at a time. The
 * environment is read again on each call, so a changed variable takes effect at the next one.
 */
#include "platform/storage/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/log.h"

namespace bg {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::filesystem::path HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // No HOME (a service or a stripped environment): ask the user database.
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return ".";
}

namespace {

std::filesystem::path ChooseDataPath() {
  const std::string explicitFolder = Env("BUBBLEGROVE_DATA_DIR");
  if (!explicitFolder.empty()) return explicitFolder;
  // The XDG rules say a relative value is to be ignored.
  const std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg) / "bubblegrove";
  return HomeFolder() / ".local" / "share" / "bubblegrove";
}

}  // namespace

bool CreateFolders(const std::filesystem::path& folder, unsigned mode) {
  if (folder.empty()) return false;
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // For "/a/b" this tries "/", "/a" and "/a/b". Levels that exist report EEXIST and keep their
    // own mode.
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      Log::Warning("cannot create folder " + partial.string() + ": " + std::strerror(errno));
      return false;
    }
  }
  struct stat info {};
  // EEXIST is also reported for a plain file, so the last level is checked to be a folder.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Log::Warning("cannot create folder " + folder.string() + ": a file is in the way");
    return false;
  }
  return true;
}

std::filesystem::path PersistentDataPath() {
  std::filesystem::path path = ChooseDataPath();
  // The result is ignored on purpose: callers get the path either way.
  CreateFolders(path, 0700);
  return path;
}

}  // namespace bg
