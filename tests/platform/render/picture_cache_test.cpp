/*
 * Checks a disk cache that paints a picture on a miss and reads it back from a file afterwards.
 * The fixture points the cache at a temporary folder, and its Get helper counts how often the
 * paint callback runs, which is how the tests tell a hit from a miss. Several tests change the
 * file between two Gets, so they rely on the cache going back to the disk for a key it has already
 * served.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/picture_cache.h"
#include "platform/storage/text_file.h"

namespace bg {
namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps the tests out of each other's files; removing the folder
    // first clears what a stopped run may have left.
    folder = std::filesystem::temp_directory_path() /
             ("bg-picture-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    PictureCache::SetFolder(folder);
  }
  void TearDown() override {
    PictureCache::SetFolder(std::nullopt);
    std::filesystem::remove_all(folder);
  }
  // Paints a small picture and counts how often it had to.
  TexturePtr Get(const std::string& key) {
    return PictureCache::LoadOrPaint(key, [&] {
      ++painted;
      auto t = std::make_shared<Texture>(3, 2);
      // The six pixels differ in their first channel, 0 to 50, so pixels read back in the wrong
      // order would show.
      for (int i = 0; i < 6; ++i) t->data()[i] = PackRgba(10 * i, 20, 30, 255);
      return t;
    });
  }
  std::filesystem::path folder;
  int painted = 0;
};

TEST_F(PictureCacheTest, APictureIsPaintedOnceAndReadBackTheSame) {
  TexturePtr first = Get("sky 3x2");
  TexturePtr again = Get("sky 3x2");
  EXPECT_EQ(painted, 1);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->width(), 3);
  ASSERT_EQ(again->height(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(again->data()[i], first->data()[i]);
  Get("sky 3x2 recipe 2");
  EXPECT_EQ(painted, 2) << "another key is another picture";
}

TEST_F(PictureCacheTest, FilesAreThePlayersAlone) {
  namespace fs = std::filesystem;
  Get("sky");
  const fs::path file = PictureCache::FileFor("sky");
  const auto group_or_others = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(file).permissions() & group_or_others, fs::perms::none);
  // One an older game left readable by all is closed when read.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  Get("sky");
  // Still 1: the permissions were closed on the existing file, not by painting and writing a new
  // one.
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(fs::status(file).permissions() & group_or_others, fs::perms::none);
}

TEST_F(PictureCacheTest, ADamagedOrForeignFileIsIgnoredAndPaintedAgain) {
  Get("sky");
  const std::filesystem::path file = PictureCache::FileFor("sky");
  const std::string good = *ReadTextFile(file);
  struct Case {
    const char* what;
    std::string contents;
  };
  std::string flipped = good;
  // One bit changes and the length stays the same, so a check of the file's size alone would miss
  // it.
  flipped[flipped.size() / 2] ^= 0x40;
  // A size far beyond any picture (the file is never trusted to say how much to allocate).
  std::string hugeSize = good;
  // Bytes 8 and 9 hold the key's length, low byte first. The casts stop a byte above 127 from
  // turning negative where char is signed. With a length of 3, the loop below overwrites bytes 15
  // to 18.
  const size_t keyLength = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8;
  for (size_t i = 0; i < 4; ++i) hugeSize[8 + 4 + keyLength + i] = '\xff';
  const Case cases[] = {
      {"a flipped pixel", flipped},
      {"cut short", good.substr(0, good.size() - 9)},
      {"an impossible size", hugeSize},
      {"too long", good + "x"},
      {"empty", ""},
      {"not a picture", "hello"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteTextFile(file, c.contents));
    painted = 0;
    TexturePtr t = Get("sky");
    EXPECT_EQ(painted, 1) << c.what;
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->width(), 3) << c.what;
    // This also needs the same key and pixels to give the same bytes each time they are written.
    EXPECT_EQ(*ReadTextFile(file), good) << c.what << ": the file is written again";
  }
  // A whole file written for another picture (or another version of the game) under this name.
  Get("grass");
  // The copied file is undamaged, so only what it says about its own picture can give it away.
  // `file` already exists, and without overwrite_existing the copy would fail.
  std::filesystem::copy_file(PictureCache::FileFor("grass"), file, std::filesystem::copy_options::overwrite_existing);
  painted = 0;
  Get("sky");
  EXPECT_EQ(painted, 1);
}

TEST_F(PictureCacheTest, WithoutAFolderEverythingIsPainted) {
  PictureCache::SetFolder(std::filesystem::path{});
  Get("sky");
  Get("sky");
  EXPECT_EQ(painted, 2);
  // SetUp removed the folder, so its absence shows that neither Get wrote there.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace bg
