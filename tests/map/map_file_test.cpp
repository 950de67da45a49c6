// The map file against the shipped levels: each fault named by file and field, and the map
// keeping what it can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map_file.h"

namespace bg {
namespace {

// Flattens the chapters into one string such as "1-10:meadow 11-20:forest ", so a test compares
// the whole list at once. A space follows every entry, the last included, and an expected string
// must end with it. An empty list gives "". Names are left out and have to be checked apart.
std::string Ranges(const std::vector<MapChapter>& chapters) {
  std::string s;
  for (const auto& c : chapters) s += std::to_string(c.firstLevel) + "-" + std::to_string(c.lastLevel) + ":" + c.theme + " ";
  return s;
}
std::string Ranges(const std::vector<MapPage>& pages) {
  std::string s;
  for (const auto& p : pages) s += std::to_string(p.firstLevel) + "-" + std::to_string(p.lastLevel) + " ";
  return s;
}

// Splices both texts into the object as they are, so a case can pass broken values. The default
// page spans levels 1 to 24, matching the last level given to Parse in the fault table, which
// keeps page faults out of the chapter cases.
std::string File(const std::string& chapters, const std::string& pages = R"([{"firstLevel": 1, "lastLevel": 24}])") {
  return R"({"chapters": )" + chapters + R"(, "pages": )" + pages + "}";
}

const std::string kGood = R"([{"name": "A", "firstLevel": 1, "lastLevel": 10, "theme": "meadow"},
                              {"name": "B", "firstLevel": 11, "lastLevel": 20, "theme": "forest"},
                              {"name": "C", "firstLevel": 21, "lastLevel": 24, "theme": "pond"}])";

TEST(MapFile, AGoodFileIsReadAsWritten) {
  std::vector<std::string> errors;
  MapLayout layout = MapFile::Parse(File(kGood, R"([{"firstLevel": 1, "lastLevel": 20}, {"firstLevel": 21, "lastLevel": 24}])"),
                                    "map.json", 24, errors);
  // errors.front() is evaluated only when the check fails, because gtest streams the message on
  // the failing branch; on an empty list the call would be undefined.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(Ranges(layout.chapters), "1-10:meadow 11-20:forest 21-24:pond ");
  EXPECT_EQ(Ranges(layout.pages), "1-20 21-24 ");
  // Page indexes count from 0: level 21 opens the second page, so the answer is 1.
  EXPECT_EQ(layout.PageOf(21), 1);
  EXPECT_EQ(layout.ChapterOf(15)->name, "B");
}

TEST(MapFile, EachFaultIsNamedAndTheRestKept) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;     // one of the lines says this
    std::string chapters;  // what the map keeps
    std::string pages;
  };
  const std::string allPages = "1-24 ";
  // The expected ranges show how each fault is mended. A limit outside 1 to 24 moves to the
  // nearest real level: 30 becomes 24, 0 becomes 1. Overlapping levels stay with the earlier
  // chapter, so 11-24 behind 1-12 becomes 13-24, and a chapter with no levels left is dropped.
  // Gaps are reported and left open. The unknown theme becomes meadow, while a reversed range or a
  // level of the wrong type loses its entry.
  const Case cases[] = {
      {"a level past the build",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 10, "theme": "meadow"},
                {"name": "B", "firstLevel": 11, "lastLevel": 30, "theme": "forest"}])"),
       "map.json: chapters[1].lastLevel: level 30 does not exist (the last level is 24)", "1-10:meadow 11-24:forest ",
       allPages},
      {"a level before the first",
       File(R"([{"name": "A", "firstLevel": 0, "lastLevel": 24, "theme": "meadow"}])"),
       "map.json: chapters[0].firstLevel: level 0 does not exist", "1-24:meadow ", allPages},
      {"overlapping chapters",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 12, "theme": "meadow"},
                {"name": "B", "firstLevel": 11, "lastLevel": 24, "theme": "forest"}])"),
       "map.json: chapters[1]: levels 11-12 are also in chapters[0]", "1-12:meadow 13-24:forest ", allPages},
      {"a chapter inside another",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 24, "theme": "meadow"},
                {"name": "B", "firstLevel": 5, "lastLevel": 6, "theme": "forest"}])"),
       "map.json: chapters[1]: levels 5-6 are also in chapters[0]", "1-24:meadow ", allPages},
      {"a gap between chapters",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 10, "theme": "meadow"},
                {"name": "B", "firstLevel": 13, "lastLevel": 24, "theme": "forest"}])"),
       "map.json: chapters: levels 11-12 are in no chapter", "1-10:meadow 13-24:forest ", allPages},
      {"levels after the last page",
       File(kGood, R"([{"firstLevel": 1, "lastLevel": 20}])"), "map.json: pages: levels 21-24 are in no page",
       "1-10:meadow 11-20:forest 21-24:pond ", "1-20 "},
      {"an unknown theme",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 24, "theme": "desert"}])"),
       "map.json: chapters[0].theme: unknown theme \"desert\"", "1-24:meadow ", allPages},
      {"a range the wrong way round",
       File(R"([{"name": "A", "firstLevel": 1, "lastLevel": 24, "theme": "meadow"}])",
            R"([{"firstLevel": 24, "lastLevel": 1}])"),
       "map.json: pages[0]: firstLevel 24 is after lastLevel 1", "1-24:meadow ", ""},
      {"a level that is not a number",
       File(R"([{"name": "A", "firstLevel": "one", "lastLevel": 24, "theme": "meadow"}])"),
       "map.json: chapters[0].firstLevel: a level number is a whole number", "", allPages},
      {"a misspelt field", File(kGood).insert(1, R"("chapter": 1, )"), "map.json: chapter: unknown field",
       "1-10:meadow 11-20:forest 21-24:pond ", allPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors;
    MapLayout layout = MapFile::Parse(c.text, "map.json", 24, errors);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      bool found = false;
      // rfind with position 0 tests just the start of the line. Other errors may stand beside it,
      // since a case asks for its own fault among them.
      for (const auto& e : errors) found = found || e.rfind(c.error, 0) == 0;
      EXPECT_TRUE(found) << "got: " << (errors.empty() ? "nothing" : errors.front());
    }
    EXPECT_EQ(Ranges(layout.chapters), c.chapters);
    EXPECT_EQ(Ranges(layout.pages), c.pages);
  }
}

TEST(MapFile, AnUnreadableFileGivesTheBuiltInMapOfEveryLevel) {
  // Four ways to be unreadable: no text, a cut-off object, an array at the top, and valid JSON
  // whose two fields both have the wrong type.
  for (const std::string text : {"", "{\"chapters\": [", "[1, 2]", "{\"pages\": 3, \"chapters\": {}}"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> errors;
    MapLayout layout = MapFile::Parse(text, "content/map.json", 24, errors);
    // Stops the test on an empty list, since front() below needs an entry.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind("content/map.json: ", 0), 0u) << errors.front();
    EXPECT_EQ(Ranges(layout.chapters), "1-10:meadow 11-20:forest 21-24:pond ");
    EXPECT_EQ(Ranges(layout.pages), "1-20 21-24 ");
  }
}

// The page asks for 150 levels from level 1, so once cut its last level equals the page limit. The
// chapter covers all 150, which keeps chapter faults out of the error count.
TEST(MapFile, ASeventyLevelPageIsCutToWhatAPageHolds) {
  std::vector<std::string> errors;
  const std::string chapters = R"([{"name": "A", "firstLevel": 1, "lastLevel": 150, "theme": "snow"}])";
  MapLayout layout = MapFile::Parse(File(chapters, R"([{"firstLevel": 1, "lastLevel": 150}])"), "map.json", 150, errors);
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_EQ(layout.pages[0].lastLevel, MapFile::kMaxLevelsPerPage);
  EXPECT_EQ(errors.size(), 2u);  // the page's size, and the levels left without a page
}

}  // namespace
}  // namespace bg
