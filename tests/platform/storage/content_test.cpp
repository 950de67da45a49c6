/*
 * Checks how resource paths become JSON files under the content root, and the text file helpers
 * that read, write, append and set damaged files aside. The root is a process-wide setting that
 * the fixture points at a temporary folder for each test. LogCapture shows which outcomes are
 * reported and which stay silent.
 */
#include "platform/storage/content.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/storage/text_file.h"
#include "storage_test_support.h"

namespace bg {
namespace {

using testing::LogCapture;
using testing::TempFolder;

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "levels");
    WriteTextFile(folder_ / "levels" / "7.json", R"({"level":7})");
    SetContentRoot(folder_.Path());
  }
  // An empty path drops the override, so later tests do not look in a folder that has been
  // deleted.
  void TearDown() override { SetContentRoot({}); }
  TempFolder folder_;
};

TEST_F(ContentTest, ResourcePathsMapToJsonFiles) {
  struct Case {
    const char* path;
    const char* file;
  };
  // Only the first part of the path is lowered: LEVELS/Chapter2/Boss keeps the capitals of
  // Chapter2 and Boss. Three dots are an ordinary name, unlike two.
  const Case cases[] = {
      {"Levels/7", "levels/7.json"},
      {"levels/7", "levels/7.json"},
      {"LEVELS/Chapter2/Boss", "levels/Chapter2/Boss.json"},
      {"Tuning", "tuning.json"},
      {"Levels/...", "levels/....json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContentFilePath(c.path), folder_.Path() / c.file) << c.path;
  }
  EXPECT_EQ(ReadContentText("Levels/7"), R"({"level":7})");
  LogCapture log;
  EXPECT_EQ(ReadContentText("Levels/8"), std::nullopt);  // a level that does not exist
  // A missing file is an expected answer and logs nothing, whereas a refused path does.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ContentTest, PathsThatCouldLeaveTheContentFolderAreRefused) {
  // The file really exists, so an empty result for Levels/../secret means refusal and not absence.
  WriteTextFile(folder_ / "secret.json", "{}");
  // The last entry is given its length of 10 to keep the zero byte. Cut off there, it would name
  // the existing Levels/7.
  const std::string cases[] = {"",          "/etc/passwd", "Levels/../secret",
                               "..",        "Levels/..",   "./Levels/7",
                               "Levels\\7", "..\\secret",  "Levels//7",
                               "Levels/",   "/",           std::string("Levels/7\0x", 10)};
  for (const std::string& path : cases) {
    LogCapture log;
    EXPECT_EQ(ContentFilePath(path), std::nullopt) << path;
    EXPECT_EQ(ReadContentText(path), std::nullopt) << path;
    EXPECT_FALSE(log.Lines().empty()) << path;
  }
}

TEST_F(ContentTest, RootComesFromTheSettingThenTheEnvironmentThenTheBuild) {
  ::setenv("BUBBLEGROVE_CONTENT_DIR", "/from/env", 1);
  // The variable is set too, so this shows that the explicit setting wins over it.
  EXPECT_EQ(ContentRoot(), folder_.Path());
  SetContentRoot({});
  EXPECT_EQ(ContentRoot(), "/from/env");
  ::unsetenv("BUBBLEGROVE_CONTENT_DIR");
  EXPECT_EQ(ContentRoot(), BG_SOURCE_CONTENT_DIR);
  SetContentRoot("/content");
  EXPECT_EQ(ContentFilePath("Levels/1"), "/content/levels/1.json");
}

TEST(TextFile, WriteReplacesWholeFileAndAppendAdds) {
  TempFolder folder;
  const auto file = folder / "results.txt";
  EXPECT_EQ(ReadTextFile(file), std::nullopt);
  ASSERT_TRUE(WriteTextFile(file, "a much longer first text\n"));
  // Shorter than the first text, so any remainder of the old contents would show.
  ASSERT_TRUE(WriteTextFile(file, "short\n"));
  EXPECT_EQ(ReadTextFile(file), "short\n");
  ASSERT_TRUE(AppendTextFile(file, "more\n"));
  ASSERT_TRUE(AppendTextFile(folder / "new.txt", "first\n"));
  EXPECT_EQ(ReadTextFile(file), "short\nmore\n");
  EXPECT_EQ(ReadTextFile(folder / "new.txt"), "first\n");
  const std::string binary("\0\x01\xff", 3);
  ASSERT_TRUE(WriteTextFile(file, binary));
  EXPECT_EQ(ReadTextFile(file), binary);
  EXPECT_EQ(folder.Find("results.txt.tmp").size(), 0u);  // no temporary left behind

  LogCapture log;
  // The parent folder does not exist and is not created for the caller. Each of the three failures
  // here logs one line.
  EXPECT_FALSE(WriteTextFile(folder / "missing" / "x.txt", "x"));
  EXPECT_FALSE(AppendTextFile(folder / "missing" / "x.txt", "x"));
  EXPECT_EQ(ReadTextFile(folder.Path()), std::nullopt);  // a folder is not a text file
  EXPECT_EQ(log.Lines().size(), 3u) << log.All();
}

TEST(TextFile, MoveAsideAsDamagedKeepsEveryCopy) {
  TempFolder folder;
  const auto file = folder / "save.db";
  WriteTextFile(file, "one");
  const auto first = MoveAsideAsDamaged(file);
  WriteTextFile(file, "two");
  // Follows at once under the same original name, so the new name must not clash with the first
  // copy.
  const auto second = MoveAsideAsDamaged(file);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ReadTextFile(*first), "one");
  EXPECT_EQ(ReadTextFile(*second), "two");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(first->filename().string().rfind("save.db.damaged-", 0), 0u);
}

}  // namespace
}  // namespace bg
