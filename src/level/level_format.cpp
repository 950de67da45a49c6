/*
 * Turns level JSON into a LevelInfo and writes a LevelInfo back as text. ParseLevel limits the
 * size, parses the JSON and hands it to Read, which takes the fields one by one through Reader and
 * throws a Fault at the first problem. ParseLevel catches that and returns null with a single
 * error line, so no half-read level gets out. ParseTileCode and TileCode share the code tables,
 * and ParseGoal and GoalCode share the type names, so a change to one side of a pair has to fit
 * the other.
 */
#include "level/level_format.h"

#include <array>
#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/storage/json.h"

namespace bg {

namespace {

using Json = nlohmann::json;

// One letter per colour, in value order: blacK, Blue, browN, Green, Orange, Pink, pUrple, Red,
// White, Yellow.
constexpr std::array<char, kNumColorBubbleTypes> kColorLetters = {'K', 'B', 'N', 'G', 'O',
                                                                   'P', 'U', 'R', 'W', 'Y'};

// `kind` tells which enum `value` belongs to; the number alone does not say, so both are needed to
// build a tile or to find its code.
struct SpecialCode {
  std::string_view code;
  enum class Kind { Blocker, Booster, Collectable } kind;
  int value;
};
// The codes are lower case while the colour letters are upper case, so the two sets cannot
// collide. The array size is written out and has to grow with a new entry.
constexpr std::array<SpecialCode, 8> kSpecialCodes = {{
    {"st", SpecialCode::Kind::Blocker, ToIndex(BlockerBubbleType::Stone)},
    {"ir", SpecialCode::Kind::Blocker, ToIndex(BlockerBubbleType::IronBubble)},
    {"vo", SpecialCode::Kind::Blocker, ToIndex(BlockerBubbleType::VoidBubble)},
    {"sk", SpecialCode::Kind::Blocker, ToIndex(BlockerBubbleType::StickyBubble)},
    {"bm", SpecialCode::Kind::Booster, ToIndex(BoosterBubbleType::Bomb)},
    {"hb", SpecialCode::Kind::Booster, ToIndex(BoosterBubbleType::HorizontalBomb)},
    {"cb", SpecialCode::Kind::Booster, ToIndex(BoosterBubbleType::ColorBomb)},
    {"fi", SpecialCode::Kind::Collectable, ToIndex(CollectableBubbleType::Fish)},
}};

// An empty suffix is valid and means no cover, while nullopt means the suffix is unknown. For "Ri"
// the suffix "i" gives Ice; for "Ric" the suffix "ic" is refused, so covers do not combine.
std::optional<CoverType> CoverFromSuffix(std::string_view s) {
  if (s.empty()) return CoverType::None;
  if (s == "i") return CoverType::Ice;
  if (s == "c") return CoverType::Cloud;
  return std::nullopt;
}

std::string_view CoverSuffix(CoverType c) {
  switch (c) {
    case CoverType::Ice: return "i";
    case CoverType::Cloud: return "c";
    case CoverType::None: break;
  }
  return "";
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes of non-ASCII text can have.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Splits a row string on white space; leading spaces let authors show the stagger.
std::vector<std::string_view> SplitCodes(std::string_view row) {
  // The views point into the caller's text, so that text must outlive them. "  R . 3c" gives the
  // three codes "R", "." and "3c".
  std::vector<std::string_view> codes;
  size_t i = 0;
  while (i < row.size()) {
    while (i < row.size() && std::isspace(static_cast<unsigned char>(row[i]))) ++i;
    size_t start = i;
    while (i < row.size() && !std::isspace(static_cast<unsigned char>(row[i]))) ++i;
    // Trailing white space leaves an empty run at the end, which must not count as a code.
    if (i > start) codes.push_back(row.substr(start, i - start));
  }
  return codes;
}

// Reads the whole level, throwing Fault with the field path on the first problem.
struct Fault {
  std::string field;
  std::string what;
};

// Keeps a reference to the JSON root, which must outlive the reader, as must the references that
// Required and List return.
class Reader {
 public:
  explicit Reader(const Json& root) : root_(root) {}

  // `isType` is a pointer to one of Json's own type tests, so a single method serves numbers and
  // lists. A missing key and a wrong type give different faults.
  const Json& Required(const char* key, bool (Json::*isType)() const, const char* typeName) {
    auto it = root_.find(key);
    if (it == root_.end()) throw Fault{key, "missing"};
    if (!((*it).*isType)()) throw Fault{key, std::string("must be ") + typeName};
    return *it;
  }
  int Int(const Json& v, const std::string& field) {
    // Required accepts any number for these fields, so a fraction such as 2.5 is refused here.
    // 20.0 is refused too, because the JSON library stores it as a floating-point value.
    if (!v.is_number_integer()) throw Fault{field, "must be a whole number"};
    // Never wrapped: 18446744073709551615 is out of range, not -1.
    const std::optional<int64_t> n = JsonWholeIn(v, INT32_MIN, INT32_MAX);
    if (!n) throw Fault{field, "out of range"};
    return static_cast<int>(*n);
  }
  // Adds an upper limit only. Zero and negative values pass, so a caller that needs a lower bound
  // must test it, as Read does for columns.
  int Int(const Json& v, const std::string& field, int max) {
    const int n = Int(v, field);
    if (n > max) throw Fault{field, std::to_string(n) + " is more than the limit of " + std::to_string(max)};
    return n;
  }
  // A list of at most kMaxLevelListLength members.
  const Json& List(const char* key, const char* typeName) {
    const Json& list = Required(key, &Json::is_array, typeName);
    // The length is tested before any entry is looked at, so an oversized list costs no work per
    // entry.
    if (list.size() > kMaxLevelListLength) throw Fault{key, TooMany(list.size(), kMaxLevelListLength, "entries")};
    return list;
  }
  static std::string TooMany(size_t n, size_t max, const char* what) {
    return std::to_string(n) + " " + what + ", more than the limit of " + std::to_string(max);
  }
  // A text member of at most `max` bytes.
  static std::string Text(const Json& v, const std::string& field, const char* typeName, size_t max) {
    if (!v.is_string()) throw Fault{field, std::string("must be ") + typeName};
    // Taken by reference, so an overlong string is refused before it is copied.
    const auto& text = v.get_ref<const std::string&>();
    if (text.size() > max) throw Fault{field, TooMany(text.size(), max, "characters")};
    return text;
  }

 private:
  const Json& root_;
};

constexpr std::array<std::string_view, 9> kKnownKeys = {
    "number", "columns", "shots", "stars", "background", "colors", "boosters", "goals", "rows"};

std::unique_ptr<LevelInfo> Read(const Json& root, int expectedNumber) {
  if (!root.is_object()) throw Fault{"(top)", "must be a JSON object"};
  // Unknown keys are refused before any field is read, so a misspelt "color" is reported as an
  // unknown field rather than as "colors" missing.
  for (auto it = root.begin(); it != root.end(); ++it) {
    bool known = false;
    for (auto k : kKnownKeys) known = known || k == it.key();
    if (!known) throw Fault{it.key(), "unknown field"};
  }
  Reader rd(root);
  auto info = std::make_unique<LevelInfo>();

  info->Number = rd.Int(rd.Required("number", &Json::is_number, "a number"), "number");
  // Zero or a negative expected number turns this comparison off.
  if (expectedNumber > 0 && info->Number != expectedNumber) {
    throw Fault{"number", std::to_string(info->Number) + " does not match the file's level " +
                              std::to_string(expectedNumber)};
  }
  info->Columns = rd.Int(rd.Required("columns", &Json::is_number, "a number"), "columns", kMaxLevelColumns);
  // Must hold before the rows are read: their width is Columns minus 1 on odd rows, and with 0
  // columns that would wrap to a huge size_t.
  if (info->Columns < 2) throw Fault{"columns", "must be at least 2"};
  info->NumBubbles = rd.Int(rd.Required("shots", &Json::is_number, "a number"), "shots", kMaxLevelShots);

  const Json& stars = rd.Required("stars", &Json::is_array, "a list of three scores");
  // The count has to be known before indexing, because reading past the end of a constant JSON
  // array is undefined. Whether the scores rise is left to CheckLevelContent.
  if (stars.size() != 3) throw Fault{"stars", "must hold exactly three scores"};
  info->Star1Score = rd.Int(stars[0], "stars[0]");
  info->Star2Score = rd.Int(stars[1], "stars[1]");
  info->Star3Score = rd.Int(stars[2], "stars[2]");

  // The one optional key. The name is not compared with kLevelBackgrounds here; CheckLevelContent
  // does that.
  if (auto it = root.find("background"); it != root.end()) {
    info->BackgroundSprite = Reader::Text(*it, "background", "a text", kMaxLevelText);
  }

  const Json& colors = rd.List("colors", "a list of colour names");
  // Colours must not be empty, while empty booster and goal lists are accepted here.
  if (colors.empty()) throw Fault{"colors", "must name at least one colour"};
  for (size_t i = 0; i < colors.size(); ++i) {
    std::string field = "colors[" + std::to_string(i) + "]";
    const std::string name = Reader::Text(colors[i], field, "a colour name", kMaxLevelText);
    auto c = ParseColorBubbleType(name);
    if (!c) throw Fault{field, "unknown colour \"" + name + "\""};
    info->AvailableColors.push_back(*c);
  }

  const Json& boosters = rd.List("boosters", "a list of booster names");
  for (size_t i = 0; i < boosters.size(); ++i) {
    std::string field = "boosters[" + std::to_string(i) + "]";
    const std::string name = Reader::Text(boosters[i], field, "a booster name", kMaxLevelText);
    auto b = ParsePurchasableBoosterBubbleType(name);
    if (!b) throw Fault{field, "unknown booster \"" + name + "\""};
    // Sets just the boosters that are named; the others keep the value a new LevelInfo has. Naming
    // one twice changes nothing.
    info->SetBoosterAvailable(*b, true);
  }

  const Json& goals = rd.List("goals", "a list of goal lines");
  for (size_t i = 0; i < goals.size(); ++i) {
    std::string field = "goals[" + std::to_string(i) + "]";
    const std::string line = Reader::Text(goals[i], field, "a goal line such as \"20 Red\"", kMaxLevelText);
    std::string error;
    auto goal = ParseGoal(line, error);
    // The goal parser knows what is wrong but not where, so its message is joined with the field
    // path here.
    if (!goal) throw Fault{field, error};
    info->Goals.push_back(std::move(goal));
  }

  const Json& rows = rd.Required("rows", &Json::is_array, "a list of row strings");
  if (rows.empty()) throw Fault{"rows", "must hold at least one row"};
  if (rows.size() > static_cast<size_t>(kMaxLevelRows)) {
    throw Fault{"rows", Reader::TooMany(rows.size(), kMaxLevelRows, "rows")};
  }
  // Taken from the list itself, so Rows and the number of tile rows agree for a level read from a
  // file.
  info->Rows = static_cast<int>(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string field = "rows[" + std::to_string(r) + "]";
    // The codes below are views into this string, so it has to stay alive until the row is done.
    std::string text = Reader::Text(rows[r], field, "a string of tile codes", kMaxLevelRowText);
    auto codes = SplitCodes(text);
    size_t width = static_cast<size_t>(info->Columns - static_cast<int>(r % 2));
    // Only short rows are refused. With 10 columns, row 1 needs 9 codes; a tenth is still parsed
    // and stored, and CheckLevelContent reports it.
    if (codes.size() < width) {
      throw Fault{field, std::to_string(codes.size()) + " tiles, the row needs " + std::to_string(width)};
    }
    LevelRow row;
    for (size_t c = 0; c < codes.size(); ++c) {
      std::unique_ptr<TileInfo> tile;
      if (!ParseTileCode(codes[c], tile)) {
        throw Fault{field + "[" + std::to_string(c) + "]", "unknown tile code \"" + std::string(codes[c]) + "\""};
      }
      // An empty slot is stored as a null pointer, which keeps later tiles at their column index.
      row.Tiles.push_back(std::move(tile));
    }
    info->Tiles.push_back(std::move(row));
  }
  return info;
}

}  // namespace

bool ParseTileCode(std::string_view code, std::unique_ptr<TileInfo>& out) {
  // Cleared first, so a refused code cannot leave an earlier tile in `out`. Null with a true
  // result means an empty slot.
  out.reset();
  if (code == ".") return true;
  // Must come before code.substr(1) below, which throws on an empty view.
  if (code.empty()) return false;
  for (const auto& s : kSpecialCodes) {
    // The whole code has to match, so special tiles take no cover suffix: "sti" is not ice over
    // stone but an unknown code.
    if (s.code != code) continue;
    switch (s.kind) {
      case SpecialCode::Kind::Blocker:
        out = std::make_unique<BlockerTileInfo>(static_cast<BlockerBubbleType>(s.value));
        break;
      case SpecialCode::Kind::Booster:
        out = std::make_unique<BoosterTileInfo>(static_cast<BoosterBubbleType>(s.value));
        break;
      case SpecialCode::Kind::Collectable:
        out = std::make_unique<CollectableTileInfo>(static_cast<CollectableBubbleType>(s.value));
        break;
    }
    return true;
  }
  auto cover = CoverFromSuffix(code.substr(1));
  if (!cover) return false;
  char head = code[0];
  for (size_t i = 0; i < kColorLetters.size(); ++i) {
    // The position in kColorLetters is the colour's enum value, so the letters must stay in enum
    // order. Case matters: "R" is a colour and "r" is unknown.
    if (kColorLetters[i] == head) {
      out = std::make_unique<BubbleTileInfo>(static_cast<ColorBubbleType>(i), *cover);
      return true;
    }
  }
  if (head >= '0' && head <= '9') {
    // Digits count from 1 and the enum from 0: "1" gives 0, "9" gives 8 and "0" gives 9.
    int value = head == '0' ? 9 : head - '1';  // "0" is the tenth random colour
    out = std::make_unique<RandomBubbleTileInfo>(static_cast<RandomBubbleType>(value), *cover);
    return true;
  }
  return false;
}

// Inverse of ParseTileCode. A null tile fails each cast and falls through to ".".
std::string TileCode(const TileInfo* tile) {
  if (auto* b = dynamic_cast<const BubbleTileInfo*>(tile)) {
    int i = ToIndex(b->Type);
    // "?" marks a value that has no code. ParseTileCode refuses it, so text holding one cannot be
    // read back.
    if (i < 0 || i >= kNumColorBubbleTypes) return "?";
    return std::string(1, kColorLetters[static_cast<size_t>(i)]) + std::string(CoverSuffix(b->CoverType));
  }
  if (auto* r = dynamic_cast<const RandomBubbleTileInfo*>(tile)) {
    int i = ToIndex(r->Type);
    // Index 2 gives '3' and index 9 gives '0', undoing the mapping in ParseTileCode.
    char digit = i == 9 ? '0' : static_cast<char>('1' + i);
    return std::string(1, digit) + std::string(CoverSuffix(r->CoverType));
  }
  auto find = [](SpecialCode::Kind kind, int value) -> std::string {
    for (const auto& s : kSpecialCodes) {
      if (s.kind == kind && s.value == value) return std::string(s.code);
    }
    return "?";
  };
  if (auto* bl = dynamic_cast<const BlockerTileInfo*>(tile)) return find(SpecialCode::Kind::Blocker, ToIndex(bl->BubbleType));
  if (auto* bo = dynamic_cast<const BoosterTileInfo*>(tile)) return find(SpecialCode::Kind::Booster, ToIndex(bo->BubbleType));
  if (auto* co = dynamic_cast<const CollectableTileInfo*>(tile)) return find(SpecialCode::Kind::Collectable, ToIndex(co->Type));
  return ".";
}

// Returns null with `error` set on a fault and leaves `error` alone on success. Names are tried as
// colours, random kinds, collectables and then leaves, and the first match wins.
std::unique_ptr<LevelGoal> ParseGoal(std::string_view text, std::string& error) {
  auto parts = SplitCodes(text);
  if (parts.size() != 2) {
    error = "must be an amount and a target, such as \"20 Red\", \"8 Leaves\"";
    return nullptr;
  }
  int amount = 0;
  auto [end, ec] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), amount);
  // Both tests are needed: `ec` catches non-numbers and values too big for an int, while `end`
  // catches leftovers, as in "20x", where 20 is read and the x remains.
  if (ec != std::errc() || end != parts[0].data() + parts[0].size()) {
    error = "amount \"" + std::string(parts[0]) + "\" is not a whole number";
    return nullptr;
  }
  // Only the upper limit is tested. "0 Red" and "-5 Red" parse, and CheckLevelContent reports
  // them.
  if (amount > kMaxLevelGoalAmount) {
    error = "amount " + std::to_string(amount) + " is more than the limit of " + std::to_string(kMaxLevelGoalAmount);
    return nullptr;
  }
  std::string target = Lower(parts[1]);
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    // Compares with the enum's own names in lower case, so "20 red" and "20 RED" mean the same,
    // and a renamed type changes what files must say.
    if (Lower(ToString(static_cast<ColorBubbleType>(i))) == target) {
      return std::make_unique<CollectBubblesGoal>(static_cast<ColorBubbleType>(i), amount);
    }
  }
  for (int i = 0; i < kNumRandomBubbleTypes; ++i) {
    if (Lower(ToString(static_cast<RandomBubbleType>(i))) == target) {
      return std::make_unique<CollectRandomBubblesGoal>(static_cast<RandomBubbleType>(i), amount);
    }
  }
  for (int i = 0; i < kNumCollectableBubbleTypes; ++i) {
    if (Lower(ToString(static_cast<CollectableBubbleType>(i))) == target) {
      return std::make_unique<CollectCollectablesGoal>(static_cast<CollectableBubbleType>(i), amount);
    }
  }
  if (target == "leaves") return std::make_unique<CollectLeavesGoal>(amount);
  error = "unknown goal target \"" + std::string(parts[1]) + "\" (a colour, Random1..Random10, Fish or Leaves)";
  return nullptr;
}

// Inverse of ParseGoal. A goal type not listed here gives an empty string, which ParseGoal refuses
// because it needs two words.
std::string GoalCode(const LevelGoal& goal) {
  if (auto* g = dynamic_cast<const CollectBubblesGoal*>(&goal)) {
    return std::to_string(g->Amount) + " " + std::string(ToString(g->Type));
  }
  if (auto* g = dynamic_cast<const CollectRandomBubblesGoal*>(&goal)) {
    return std::to_string(g->Amount) + " " + std::string(ToString(g->Type));
  }
  if (auto* g = dynamic_cast<const CollectCollectablesGoal*>(&goal)) {
    return std::to_string(g->Amount) + " " + std::string(ToString(g->Type));
  }
  if (auto* g = dynamic_cast<const CollectLeavesGoal*>(&goal)) return std::to_string(g->Amount) + " Leaves";
  return "";
}

std::unique_ptr<LevelInfo> ParseLevel(std::string_view text, std::string_view fileName, int expectedNumber,
                                      std::string& error) {
  // Tested before parsing, so an oversized text never reaches the JSON parser.
  if (text.size() > kMaxLevelFileBytes) {
    error = std::string(fileName) + ": (file): " + std::to_string(text.size()) +
            " bytes, more than the limit of " + std::to_string(kMaxLevelFileBytes);
    return nullptr;
  }
  std::string parseError;
  std::optional<Json> root = ParseJson(text, &parseError);
  if (!root) {
    error = std::string(fileName) + ": (file): not valid JSON: " + parseError;
    return nullptr;
  }
  // Read reports faults by throwing, and its unfinished level is freed as the exception passes.
  // Exceptions other than these two kinds go on to the caller.
  try {
    return Read(*root, expectedNumber);
  } catch (const Fault& f) {
    error = std::string(fileName) + ": " + f.field + ": " + f.what;
  } catch (const Json::exception& e) {
    error = std::string(fileName) + ": (file): " + e.what();
  }
  return nullptr;
}

// Built by hand rather than dumped from a Json object, so the keys keep this order and each row
// gets a line of its own. The rows come from Tiles; the Rows count is not used.
std::string SerializeLevel(const LevelInfo& level) {
  // Going through Json adds the quotes and escapes characters such as a quote or backslash inside
  // the text.
  auto quote = [](std::string_view s) { return Json(std::string(s)).dump(); };
  std::ostringstream o;
  o << "{\n";
  o << "  \"number\": " << level.Number << ",\n";
  o << "  \"columns\": " << level.Columns << ",\n";
  o << "  \"shots\": " << level.NumBubbles << ",\n";
  o << "  \"stars\": [" << level.Star1Score << ", " << level.Star2Score << ", " << level.Star3Score << "],\n";
  if (!level.BackgroundSprite.empty()) o << "  \"background\": " << quote(level.BackgroundSprite) << ",\n";
  o << "  \"colors\": [";
  for (size_t i = 0; i < level.AvailableColors.size(); ++i) {
    o << (i ? ", " : "") << quote(ToString(level.AvailableColors[i]));
  }
  o << "],\n  \"boosters\": [";
  // Unavailable boosters are skipped, so the index cannot tell whether a comma is due.
  bool first = true;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    auto t = static_cast<PurchasableBoosterBubbleType>(i);
    if (!level.IsBoosterAvailable(t)) continue;
    o << (first ? "" : ", ") << quote(ToString(t));
    first = false;
  }
  o << "],\n  \"goals\": [";
  for (size_t i = 0; i < level.Goals.size(); ++i) o << (i ? ", " : "") << quote(GoalCode(*level.Goals[i]));
  o << "],\n  \"rows\": [\n";
  // Single-letter codes read best two characters apart, odd rows one character in; levels
  // with two-letter codes get three characters per slot.
  bool narrow = true;
  for (const auto& row : level.Tiles) {
    // A single longer code, such as "Ri" or "st", switches the whole level to the wide layout, so
    // the columns line up across rows.
    for (const auto& t : row.Tiles) narrow = narrow && TileCode(t.get()).size() == 1;
  }
  for (size_t r = 0; r < level.Tiles.size(); ++r) {
    std::string line = r % 2 ? " " : "";
    const auto& tiles = level.Tiles[r].Tiles;
    for (size_t c = 0; c < tiles.size(); ++c) {
      std::string code = TileCode(tiles[c].get());
      // In the wide layout "R" becomes "R " and takes the same room as "st".
      if (!narrow && code.size() < 2) code += ' ';
      line += code;
      if (c + 1 < tiles.size()) line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The last row gets no comma, since JSON allows none before the closing bracket.
    o << "    " << quote(line) << (r + 1 < level.Tiles.size() ? ",\n" : "\n");
  }
  o << "  ]\n}\n";
  return o.str();
}

}  // namespace bg
