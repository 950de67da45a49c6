#pragma once
// The map's layout as authored in content ("Map", content/map.json): the chapters (a name, a
// range of levels and the art theme of their stretch of the path) and the map pages (a range
// of levels each, shown one at a time). The reader checks the file against the shipped levels
// and keeps what it can: a broken entry is named (file and field) and left out or cut back, so
// the map still shows every level it can place.

#include <string>
#include <string_view>
#include <vector>

namespace bg {

struct MapChapter {
  std::string name;
  int firstLevel = 0;
  int lastLevel = 0;  // inclusive
  std::string theme;
};

struct MapPage {
  int firstLevel = 0;
  int lastLevel = 0;  // inclusive
};

struct MapLayout {
  std::vector<MapChapter> chapters;  // ascending, without overlaps
  std::vector<MapPage> pages;        // ascending, without overlaps

  // The page index holding `level`, or -1.
  int PageOf(int level) const;
  // The chapter holding `level`, or null.
  const MapChapter* ChapterOf(int level) const;
};

class MapFile {
 public:
  static constexpr const char* kResourcePath = "Map";
  static constexpr const char* kFileName = "map.json";
  // A page holds at most this many levels; a file holds at most this many chapters and pages.
  static constexpr int kMaxLevelsPerPage = 100;
  static constexpr int kMaxEntries = 200;

  // The art themes a chapter can name.
  static const std::vector<std::string>& Themes();
  static bool IsTheme(std::string_view theme);

  // Reads the layout from `text`, checked against the levels 1 .. lastLevel that exist. Every
  // fault adds one line to `errors`, starting with `file` and naming the field. What cannot be
  // read at all is replaced by the built-in layout (chapters of ten levels, pages of twenty).
  static MapLayout Parse(std::string_view text, std::string_view file, int lastLevel,
                         std::vector<std::string>& errors);
  // The content's map file against the shipped levels; faults are logged once per call.
  static MapLayout Load(int lastLevel);
  // Chapters of ten levels with the themes in turn, pages of twenty, up to `lastLevel`.
  static MapLayout BuiltIn(int lastLevel);
};

}  // namespace bg
