/*
 * Turns the map's JSON text into chapter and page ranges that stand in level order, never overlap
 * and stay within 1 .. lastLevel. Load fetches the text and hands it to Parse, which gives both
 * lists to one Reader. The Reader first judges each entry alone, then Arrange settles the entries
 * against one another. The two lists fail separately: one that is missing or not an array comes
 * from BuiltIn while the other keeps what the file says. Faults gather in a vector shared by
 * reference, which Load logs at the end.
 */
#include "map/map_file.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "level/level_checker.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// Wording for the faults: (7, 7) gives "level 7", (7, 9) gives "levels 7-9". Callers pass first <=
// last.
std::string Range(int first, int last) {
  return first == last ? "level " + std::to_string(first)
                       : "levels " + std::to_string(first) + "-" + std::to_string(last);
}

std::string ThemeList() {
  std::string list;
  for (const std::string& t : MapFile::Themes()) list += (list.empty() ? "" : ", ") + t;
  return list;
}

// One ranged entry as read, before it is checked against the others.
struct Entry {
  std::string field;  // "chapters[2]"
  int first = 0, last = 0;
  // Set by Chapters so that a name and theme can be found again after sorting. Pages leaves it 0,
  // since a page is nothing but its range.
  size_t index = 0;  // into the list being built
};

// Keeps a view of the file name and a reference to the caller's errors, so it must not outlive
// either.
class Reader {
 public:
  // A negative lastLevel counts as 0, and then ReadRange cuts all ranges down to nothing.
  Reader(std::string_view file, int lastLevel, std::vector<std::string>& errors)
      : file_(file), lastLevel_(std::max(0, lastLevel)), errors_(errors) {}

  void Fault(const std::string& field, const std::string& what) {
    errors_.push_back(std::string(file_) + ": " + field + ": " + what);
  }

  std::optional<int> Level(const Json& object, const std::string& field, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) {
      Fault(field + "." + name, "missing");
      return std::nullopt;
    }
    // A number written as 12.0 is stored as floating point and is refused here, as is the string
    // "12".
    if (!it->is_number_integer()) {
      Fault(field + "." + name, "a level number is a whole number");
      return std::nullopt;
    }
    // Read wide first: 3000000000 is then reported instead of being changed by the cast to int.
    const auto v = it->get<long long>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      Fault(field + "." + name, "level " + std::to_string(v) + " does not exist");
      return std::nullopt;
    }
    return static_cast<int>(v);
  }

  // The range of one entry, cut back to the levels that exist; nullopt when nothing is left.
  std::optional<Entry> ReadRange(const Json& object, const std::string& field) {
    // Both ends are read before either is tested, so an entry lacking both gets two faults in one
    // pass.
    auto first = Level(object, field, "firstLevel");
    auto last = Level(object, field, "lastLevel");
    if (!first || !last) return std::nullopt;
    if (*first > *last) {
      Fault(field, "firstLevel " + std::to_string(*first) + " is after lastLevel " + std::to_string(*last));
      return std::nullopt;
    }
    // With 50 levels, 0-10 becomes 1-10 and 45-60 becomes 45-50. An entry of 51-60 gets lastLevel
    // 50, which puts its end before its start, and is dropped by the last test.
    Entry e{field, *first, *last, 0};
    if (e.first < 1) {
      Fault(field + ".firstLevel", "level " + std::to_string(e.first) + " does not exist (levels start at 1)");
      e.first = 1;
    }
    if (e.last > lastLevel_) {
      Fault(field + ".lastLevel", "level " + std::to_string(e.last) + " does not exist (the last level is " +
                                      std::to_string(lastLevel_) + ")");
      e.last = lastLevel_;
    }
    if (e.first > e.last) return std::nullopt;
    return e;
  }

  // Sorts the entries, cuts overlaps back (the earlier entry keeps its levels) and names the
  // levels no entry holds. Returns the kept entries in level order.
  std::vector<Entry> Arrange(std::vector<Entry> entries, const std::string& list, const char* what) {
    // Stable, so of two entries with the same first level the one written earlier in the file
    // keeps the shared levels.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    std::vector<Entry> kept;
    int covered = 0;  // the highest level held so far
    for (Entry e : entries) {
      // After 1-10, an entry 8-15 is faulted for 8-10 and becomes 11-15, while 5-9 would become
      // 11-9 and is dropped. kept cannot be empty here: covered stays 0 until something is kept,
      // and ReadRange lets no first level below 1 through.
      if (e.first <= covered) {
        const Entry& before = kept.back();
        Fault(e.field, Range(e.first, std::min(e.last, covered)) + " are also in " + before.field);
        e.first = covered + 1;
        if (e.first > e.last) continue;
      }
      // A gap is reported but not filled. With covered at 10 and the next entry starting at 13,
      // levels 11-12 stay without an owner.
      if (e.first > covered + 1) Fault(list, Range(covered + 1, e.first - 1) + " are in no " + what);
      covered = e.last;
      kept.push_back(e);
    }
    // The levels after the last entry. If nothing was kept, covered is still 0 and the whole of 1
    // .. lastLevel is named.
    if (covered < lastLevel_) Fault(list, Range(covered + 1, lastLevel_) + " are in no " + what);
    return kept;
  }

  // Null tells the caller to fall back to the built-in list. An empty array is not null and yields
  // an empty list. Too many entries are merely reported here; the callers limit their own loops.
  // The pointer leads into root and is valid while root lives.
  const Json* List(const Json& root, const char* name) {
    auto it = root.find(name);
    if (it == root.end()) {
      Fault(name, "missing");
      return nullptr;
    }
    if (!it->is_array()) {
      Fault(name, "a list is expected");
      return nullptr;
    }
    if (it->size() > static_cast<size_t>(MapFile::kMaxEntries)) {
      Fault(name, std::to_string(it->size()) + " entries, at most " + std::to_string(MapFile::kMaxEntries) +
                      " are read");
    }
    return &*it;
  }

  // Reports without refusing anything, so a misspelt optional key shows up in the faults. An empty
  // `field` stands for the top of the file, where the key is named without a leading dot.
  void UnknownFields(const Json& object, const std::string& field, std::initializer_list<const char*> known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) == known.end()) {
        Fault(field.empty() ? it.key() : field + "." + it.key(), "unknown field");
      }
    }
  }

  // A bad name or theme is replaced and the chapter stays; a bad range drops it, since it could
  // not be placed.
  std::optional<std::vector<MapChapter>> Chapters(const Json& root) {
    const Json* list = List(root, "chapters");
    if (!list) return std::nullopt;
    std::vector<MapChapter> read;
    std::vector<Entry> entries;
    const size_t n = std::min(list->size(), static_cast<size_t>(MapFile::kMaxEntries));
    for (size_t i = 0; i < n; ++i) {
      const std::string field = "chapters[" + std::to_string(i) + "]";
      const Json& item = (*list)[i];
      if (!item.is_object()) {
        Fault(field, "an object is expected");
        continue;
      }
      UnknownFields(item, field, {"name", "firstLevel", "lastLevel", "theme"});
      MapChapter chapter;
      auto name = item.find("name");
      if (name == item.end() || !name->is_string() || name->get<std::string>().empty()) {
        Fault(field + ".name", "a chapter needs a name");
      } else {
        chapter.name = name->get<std::string>().substr(0, 60);
      }
      auto theme = item.find("theme");
      if (theme == item.end() || !theme->is_string()) {
        Fault(field + ".theme", "missing (one of " + ThemeList() + ")");
      } else if (!MapFile::IsTheme(theme->get<std::string>())) {
        Fault(field + ".theme", "unknown theme \"" + theme->get<std::string>().substr(0, 40) + "\" (one of " +
                                    ThemeList() + ")");
      } else {
        chapter.theme = theme->get<std::string>();
      }
      if (chapter.theme.empty()) chapter.theme = MapFile::Themes().front();
      auto range = ReadRange(item, field);
      if (!range) continue;
      chapter.firstLevel = range->first;
      chapter.lastLevel = range->last;
      // Taken before the push, so it is the chapter's own place in `read`. Skipped entries reach
      // neither list.
      range->index = read.size();
      read.push_back(chapter);
      entries.push_back(*range);
    }
    std::vector<MapChapter> chapters;
    for (const Entry& e : Arrange(entries, "chapters", "chapter")) {
      MapChapter c = read[e.index];
      // The range comes from Arrange, not from `read`, because an overlap may have moved its
      // start.
      c.firstLevel = e.first;
      c.lastLevel = e.last;
      // Counts the chapters kept so far in level order, not the position in the file.
      if (c.name.empty()) c.name = "Chapter " + std::to_string(chapters.size() + 1);
      chapters.push_back(c);
    }
    return chapters;
  }

  std::optional<std::vector<MapPage>> Pages(const Json& root) {
    const Json* list = List(root, "pages");
    if (!list) return std::nullopt;
    std::vector<Entry> entries;
    const size_t n = std::min(list->size(), static_cast<size_t>(MapFile::kMaxEntries));
    for (size_t i = 0; i < n; ++i) {
      const std::string field = "pages[" + std::to_string(i) + "]";
      const Json& item = (*list)[i];
      if (!item.is_object()) {
        Fault(field, "an object is expected");
        continue;
      }
      UnknownFields(item, field, {"firstLevel", "lastLevel"});
      auto range = ReadRange(item, field);
      if (!range) continue;
      // Cut before Arrange: 1-150 becomes 1-100, so levels 101-150 are free for another page or
      // get reported as a gap.
      if (range->last - range->first + 1 > MapFile::kMaxLevelsPerPage) {
        Fault(field, Range(range->first, range->last) + " are more than the " +
                         std::to_string(MapFile::kMaxLevelsPerPage) + " a page holds");
        range->last = range->first + MapFile::kMaxLevelsPerPage - 1;
      }
      entries.push_back(*range);
    }
    std::vector<MapPage> pages;
    for (const Entry& e : Arrange(entries, "pages", "page")) pages.push_back({e.first, e.last});
    return pages;
  }

 private:
  std::string_view file_;
  int lastLevel_;
  std::vector<std::string>& errors_;
};

}  // namespace

// A gap between pages gives -1 too, as do levels past the last page.
int MapLayout::PageOf(int level) const {
  for (size_t i = 0; i < pages.size(); ++i) {
    if (level >= pages[i].firstLevel && level <= pages[i].lastLevel) return static_cast<int>(i);
  }
  return -1;
}

// The pointer leads into `chapters`, so it is lost when that vector changes or the layout goes
// away.
const MapChapter* MapLayout::ChapterOf(int level) const {
  for (const MapChapter& c : chapters) {
    if (level >= c.firstLevel && level <= c.lastLevel) return &c;
  }
  return nullptr;
}

// The themes are the level backgrounds, copied on the first call. The first one is the fallback
// for chapters without a usable theme, so the list must not be empty.
const std::vector<std::string>& MapFile::Themes() {
  static const std::vector<std::string> themes(kLevelBackgrounds.begin(), kLevelBackgrounds.end());
  return themes;
}

bool MapFile::IsTheme(std::string_view theme) {
  const auto& t = Themes();
  return std::find(t.begin(), t.end(), theme) != t.end();
}

// For 25 levels: chapters 1-10, 11-20 and 21-25, pages 1-20 and 21-25. The clamp stops at level
// 2000, which makes 200 chapters, the same limit a file has. Zero levels give an empty layout.
MapLayout MapFile::BuiltIn(int lastLevel) {
  MapLayout layout;
  lastLevel = std::clamp(lastLevel, 0, kMaxEntries * 10);
  for (int first = 1; first <= lastLevel; first += 10) {
    const size_t i = layout.chapters.size();
    layout.chapters.push_back({"Chapter " + std::to_string(i + 1), first, std::min(lastLevel, first + 9),
                               Themes()[i % Themes().size()]});
  }
  for (int first = 1; first <= lastLevel; first += 20) layout.pages.push_back({first, std::min(lastLevel, first + 19)});
  return layout;
}

MapLayout MapFile::Parse(std::string_view text, std::string_view file, int lastLevel,
                         std::vector<std::string>& errors) {
  Reader reader(file, lastLevel, errors);
  std::string parseError;
  std::optional<Json> root = ParseJson(text, &parseError);
  MapLayout builtIn = BuiltIn(lastLevel);
  if (!root || !root->is_object()) {
    reader.Fault("(file)", root ? "an object is expected" : parseError);
    return builtIn;
  }
  reader.UnknownFields(*root, "", {"chapters", "pages"});
  MapLayout layout;
  auto chapters = reader.Chapters(*root);
  auto pages = reader.Pages(*root);
  // Tests whether a list was read, not whether it holds anything: an empty "pages" list stays
  // empty.
  layout.chapters = chapters ? std::move(*chapters) : builtIn.chapters;
  layout.pages = pages ? std::move(*pages) : builtIn.pages;
  return layout;
}

MapLayout MapFile::Load(int lastLevel) {
  std::vector<std::string> errors;
  MapLayout layout;
  if (std::optional<std::string> text = ReadContentText(kResourcePath)) {
    const auto path = ContentFilePath(kResourcePath);
    layout = Parse(*text, path ? path->string() : std::string(kFileName), lastLevel, errors);
  } else {
    errors.push_back(std::string(kFileName) + ": (file): missing or unreadable; the map uses chapters of ten levels");
    layout = BuiltIn(lastLevel);
  }
  for (const std::string& e : errors) Log::Error(e);
  return layout;
}

}  // namespace bg
