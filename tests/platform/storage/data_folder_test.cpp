/*
 * Drives PersistentDataPath() through environment variables and checks which folder it picks, that
 * the folder then exists and that it is owner-only. ScopedEnv sets each variable for one scope and
 * TempFolder supplies the paths, so one case does not influence the next. A path that cannot be
 * created is covered too: it is still returned, and something is logged.
 */
#include "platform/storage/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "storage_test_support.h"

namespace bg {
namespace {

using testing::TempFolder;

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because a later setenv or unsetenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable, while "" leaves it set but empty; the cases below use
    // both.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(DataFolder, ChosenFromTheEnvironmentInOrder) {
  TempFolder folder;
  const std::string home = (folder / "home").string();
  const std::string xdg = (folder / "xdg").string();
  const std::string own = (folder / "own" / "deeper").string();
  struct Case {
    const char* dataDir;
    const char* xdgDataHome;
    std::filesystem::path expected;
  };
  // BUBBLEGROVE_DATA_DIR is used as it is, XDG_DATA_HOME gets the game's folder appended, and an
  // empty first or relative second value is passed over.
  const Case cases[] = {
      {own.c_str(), xdg.c_str(), own},
      {nullptr, xdg.c_str(), folder / "xdg" / "bubblegrove"},
      {"", xdg.c_str(), folder / "xdg" / "bubblegrove"},
      {nullptr, nullptr, folder / "home" / ".local" / "share" / "bubblegrove"},
      {nullptr, "relative/xdg", folder / "home" / ".local" / "share" / "bubblegrove"},
  };
  ScopedEnv homeEnv("HOME", home.c_str());
  for (const Case& c : cases) {
    ScopedEnv dataEnv("BUBBLEGROVE_DATA_DIR", c.dataDir);
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
    const std::filesystem::path path = PersistentDataPath();
    EXPECT_EQ(path, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
    EXPECT_EQ(ModeOf(path), 0700u) << path;
  }
  // A relative XDG_DATA_HOME must not leave a folder in the working directory either.
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST(DataFolder, AFileInTheWayIsReportedNotFatal) {
  TempFolder folder;
  const auto blocker = folder / "blocker";
  {
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    std::fclose(f);
  }
  ScopedEnv dataEnv("BUBBLEGROVE_DATA_DIR", (blocker / "data").c_str());
  testing::LogCapture log;
  EXPECT_EQ(PersistentDataPath(), blocker / "data");
  EXPECT_FALSE(log.Lines().empty());
  EXPECT_FALSE(CreateFolders(blocker));
}

}  // namespace
}  // namespace bg
