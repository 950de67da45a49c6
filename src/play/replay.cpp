/*
 * Turns a recorded attempt at a level into JSON text and back, and fingerprints level files and
 * bubble grids so that recordings can be compared with the running game. A file's bytes go through
 * LoadReplayFile to ParseReplay, where Reader checks the fields and ReadInput takes the inputs one
 * by one; a fault gives an empty optional and a message that starts with the file's name. Parsing
 * tells nothing about whether the recording fits this game: call CheckReplayMatchesGame on the
 * parsed replay for that. Hashes travel as text and are compared as text, so their written form
 * must stay fixed.
 */
#include "play/replay.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "level/bubble.h"
#include "level/file_utils.h"
#include "level/level.h"
#include "platform/core/app_services.h"
#include "platform/storage/content.h"

namespace bg {

using Json = nlohmann::ordered_json;

namespace {

// 4 MiB, or 4194304 bytes: LoadReplayFile stops reading just past it, and ParseReplay refuses
// larger text before any JSON is built.
constexpr size_t kMaxFileBytes = 4u << 20;

// A name's position is its enum value: ParseKind casts the index to a kind and ToString indexes by
// the kind. Reordering or inserting here without the same change in ReplayInputKind would give
// inputs the wrong kind.
constexpr std::string_view kKindNames[] = {"shot", "swap", "orb", "booster", "continue"};

std::optional<ReplayInputKind> ParseKind(std::string_view name) {
  for (size_t i = 0; i < std::size(kKindNames); ++i) {
    if (kKindNames[i] == name) return static_cast<ReplayInputKind>(i);
  }
  return std::nullopt;
}

std::optional<ReplayVerdict> ParseVerdict(std::string_view name) {
  if (name == "won") return ReplayVerdict::Won;
  if (name == "lost") return ReplayVerdict::Lost;
  return std::nullopt;
}

// Always 16 lower-case digits, padded with zeros, plus the terminator that makes the buffer 17:
// 255 gives 00000000000000ff.
std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Takes just the form Hex writes. Upper-case digits are refused because hashes are compared as
// strings, where "AB" and "ab" would differ.
bool IsHash(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Reading one object: each getter checks the field's presence, type and range, and the first
// fault becomes the message (the rest of the file is not looked at).
class Reader {
 public:
  // The object is held by reference and must outlive the Reader. The text in where goes ahead of
  // the message, such as "input 3: ".
  Reader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Later calls change nothing, so a fault that follows from an earlier one cannot hide it.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = where_ + what;
  }

  // Null means an absent field or an earlier fault; the getters then return a fallback. Callers
  // can therefore read fields one after another and test ok() once before using the values. The
  // pointer leads into the parsed document and lives as long as it does.
  const Json* Field(const char* name, bool required = true) {
    if (!ok()) return nullptr;
    auto it = object_.find(name);
    if (it == object_.end()) {
      if (required) Fail("\"" + std::string(name) + "\" is missing");
      return nullptr;
    }
    return &*it;
  }

  // Gives min on a fault, so even the fallback is within range. A number such as 5.0 is refused,
  // since the parser stores it as floating point. max must not be negative: it is cast to unsigned
  // for the first comparison.
  int64_t Int(const char* name, int64_t min, int64_t max) {
    const Json* f = Field(name);
    if (!f) return min;
    if (!f->is_number_integer()) {
      Fail("\"" + std::string(name) + "\" is not a whole number");
      return min;
    }
    // Unsigned values above the signed range read as out of range, not as wrapped.
    if (f->is_number_unsigned() && f->get<uint64_t>() > static_cast<uint64_t>(max)) {
      Fail("\"" + std::string(name) + "\" is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
      return min;
    }
    int64_t v = f->get<int64_t>();
    if (v < min || v > max) {
      Fail("\"" + std::string(name) + "\" is " + std::to_string(v) + ", out of range (" + std::to_string(min) +
           " to " + std::to_string(max) + ")");
      return min;
    }
    return v;
  }

  // The parser stores whole numbers without a minus sign as unsigned, so this covers all 64 bits;
  // Int would stop at the signed maximum, too low for some seeds.
  uint64_t Unsigned(const char* name) {
    const Json* f = Field(name);
    if (!f) return 0;
    if (!f->is_number_unsigned()) {
      Fail("\"" + std::string(name) + "\" is not a whole number of zero or more");
      return 0;
    }
    return f->get<uint64_t>();
  }

  // The limit counts bytes, not letters, as the string is UTF-8.
  std::string String(const char* name, size_t maxLength) {
    const Json* f = Field(name);
    if (!f) return {};
    if (!f->is_string()) {
      Fail("\"" + std::string(name) + "\" is not a string");
      return {};
    }
    const auto& s = f->get_ref<const std::string&>();
    if (s.size() > maxLength) {
      Fail("\"" + std::string(name) + "\" is longer than " + std::to_string(maxLength) + " characters");
      return {};
    }
    return s;
  }

  // The limit of 64 is wider than a hash so that a string of, say, 20 characters is reported as a
  // bad hash and not as too long.
  std::string Hash(const char* name) {
    std::string s = String(name, 64);
    if (ok() && !IsHash(s)) Fail("\"" + std::string(name) + "\" is not a hash of 16 hex digits");
    return s;
  }

  // Checks the upper limit only; a caller that needs an exact count tests the size itself.
  const Json* Array(const char* name, size_t maxSize) {
    const Json* f = Field(name);
    if (!f) return nullptr;
    if (!f->is_array()) {
      Fail("\"" + std::string(name) + "\" is not a list");
      return nullptr;
    }
    if (f->size() > maxSize) {
      Fail("\"" + std::string(name) + "\" holds " + std::to_string(f->size()) + " entries, more than " +
           std::to_string(maxSize));
      return nullptr;
    }
    return f;
  }

 private:
  const Json& object_;
  std::string where_;
  std::string error_;
};

// Fills in from one entry of the list, or returns false with error set. The fields needed beyond
// step and kind depend on the kind; swap and orb need none.
bool ReadInput(const Json& j, size_t index, int64_t previousStep, ReplayInput& in, std::string& error) {
  const std::string where = "input " + std::to_string(index + 1) + ": ";
  if (!j.is_object()) {
    error = where + "is not an object";
    return false;
  }
  Reader r(j, where);
  in.step = r.Int("step", 0, Replay::kMaxStep);
  // Steps may repeat but not go back: after an input at step 120, another at 120 passes and 119 is
  // refused.
  if (r.ok() && in.step < previousStep) {
    r.Fail("\"step\" is " + std::to_string(in.step) + ", before the input ahead of it (" +
           std::to_string(previousStep) + ")");
  }
  const std::string kind = r.String("kind", 16);
  if (r.ok()) {
    if (auto k = ParseKind(kind)) {
      in.kind = *k;
    } else {
      r.Fail("\"kind\" is \"" + kind + "\"; expected shot, swap, orb, booster or continue");
    }
  }
  if (r.ok() && in.kind == ReplayInputKind::Shot) {
    const Json* aim = r.Array("aim", 2);
    // The size is tested first because indexing a const JSON array past its end is undefined.
    if (aim && (aim->size() != 2 || !(*aim)[0].is_number() || !(*aim)[1].is_number())) {
      r.Fail("\"aim\" is not two numbers");
    } else if (aim) {
      const double x = (*aim)[0].get<double>(), y = (*aim)[1].get<double>();
      // (0.6, 0.8) has length 1 and passes; (3, 4) has length 5 and (1, 0) does not point up, so
      // both are refused. The margin of 0.1 leaves room for rounding.
      const double length = std::sqrt(x * x + y * y);
      // A direction out of the shooter: upwards, of about unit length.
      if (!std::isfinite(length) || length < 0.9 || length > 1.1 || y <= 0) {
        r.Fail("\"aim\" is not an upward direction of unit length");
      } else {
        // Stored as read, without normalising, so that a written aim keeps its exact bits.
        in.aim = {static_cast<float>(x), static_cast<float>(y)};
      }
    }
  } else if (r.ok() && in.kind == ReplayInputKind::Booster) {
    const std::string name = r.String("booster", 32);
    if (r.ok()) {
      if (auto b = ParsePurchasableBoosterBubbleType(name)) {
        in.booster = *b;
      } else {
        r.Fail("\"booster\" is \"" + name + "\", not a booster of the game");
      }
    }
  } else if (r.ok() && in.kind == ReplayInputKind::Continue) {
    in.shots = static_cast<int>(r.Int("shots", 1, Replay::kMaxContinueShots));
  }
  if (!r.ok()) error = r.error();
  return r.ok();
}

}  // namespace

// The kind is used as an index unchecked, so it must be one of the named values.
std::string_view ToString(ReplayInputKind kind) { return kKindNames[static_cast<size_t>(kind)]; }
std::string_view ToString(ReplayVerdict verdict) { return verdict == ReplayVerdict::Won ? "won" : "lost"; }

// Builds the whole document first, then lays out its parts by hand. Values are not checked against
// the limits ParseReplay applies, and the strings must be valid UTF-8, or dump() throws.
std::string WriteReplay(const Replay& replay) {
  Json j;
  j["format"] = replay.format;
  j["game"] = replay.game;
  j["level"] = replay.level;
  j["level_hash"] = replay.levelHash;
  j["seed"] = replay.seed;
  // Two numbers in braces become a JSON array; the result below becomes an object because each of
  // its inner pairs starts with a string.
  j["screen"] = {replay.screenWidth, replay.screenHeight};
  Json colours = Json::array();
  for (ColorBubbleType c : replay.colours) colours.push_back(std::string(ToString(c)));
  j["colours"] = std::move(colours);
  Json inputs = Json::array();
  for (const ReplayInput& in : replay.inputs) {
    Json e;
    e["step"] = in.step;
    e["kind"] = std::string(ToString(in.kind));
    switch (in.kind) {
      // Floats widen to doubles exactly and the writer prints doubles so that they read back
      // the same: the aim comes back to the bit.
      case ReplayInputKind::Shot: e["aim"] = {static_cast<double>(in.aim.x), static_cast<double>(in.aim.y)}; break;
      case ReplayInputKind::Booster: e["booster"] = std::string(ToString(in.booster)); break;
      case ReplayInputKind::Continue: e["shots"] = in.shots; break;
      default: break;
    }
    inputs.push_back(std::move(e));
  }
  j["inputs"] = std::move(inputs);
  if (replay.result) {
    j["result"] = {{"verdict", std::string(ToString(replay.result->verdict))},
                   {"score", replay.result->score},
                   {"shots_left", replay.result->shotsLeft},
                   {"grid", replay.result->grid}};
  } else {
    // Written as an explicit null because ParseReplay refuses a file without the field.
    j["result"] = nullptr;
  }
  // One input a line: a reader of the file (or of a diff of two) sees the attempt shot by shot.
  std::string out = "{\n";
  bool first = true;
  // A new top-level field must be added to this list as well as to j, or it never reaches the
  // text.
  for (const char* key : {"format", "game", "level", "level_hash", "seed", "screen", "colours"}) {
    out += (first ? "  \"" : ",\n  \"") + std::string(key) + "\": " + j[key].dump();
    first = false;
  }
  out += ",\n  \"inputs\": [";
  // The comma goes ahead of each entry but the first, and an empty list closes on the same line as
  // "[]".
  for (size_t i = 0; i < j["inputs"].size(); ++i) out += (i ? ",\n    " : "\n    ") + j["inputs"][i].dump();
  out += j["inputs"].empty() ? "]" : "\n  ]";
  out += ",\n  \"result\": " + j["result"].dump() + "\n}\n";
  return out;
}

// On success error is left as it was, so callers must test the returned optional and not the
// message.
std::optional<Replay> ParseReplay(std::string_view text, std::string_view fileName, std::string& error) {
  const std::string prefix = std::string(fileName) + ": ";
  auto refuse = [&](const std::string& what) {
    error = prefix + what;
    return std::nullopt;
  };
  if (text.size() > kMaxFileBytes) return refuse("larger than " + std::to_string(kMaxFileBytes) + " bytes");
  // The last argument turns exceptions off: broken text gives a discarded value, tested next.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return refuse("not a complete replay (the text is cut short or is not JSON)");
  if (!j.is_object()) return refuse("not a replay (not a JSON object)");

  Replay replay;
  Reader r(j, "");
  replay.format = static_cast<int>(r.Int("format", 0, std::numeric_limits<int>::max()));
  // Tested before the other fields are read, so a file in another format is reported as that and
  // not as having some missing field.
  if (r.ok() && replay.format != Replay::kFormat) {
    return refuse("made in replay format " + std::to_string(replay.format) + "; this game reads format " +
                  std::to_string(Replay::kFormat));
  }
  replay.game = r.String("game", 64);
  replay.level = static_cast<int>(r.Int("level", 1, FileUtils::kMaxLevels));
  replay.levelHash = r.Hash("level_hash");
  replay.seed = r.Unsigned("seed");
  if (const Json* screen = r.Array("screen", 2)) {
    // An unsigned value too large for int64_t comes out negative and fails the lower bound:
    // 18446744073709551615 becomes -1.
    auto side = [](const Json& v) {
      return v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= Replay::kMaxScreenSide;
    };
    if (screen->size() != 2 || !side((*screen)[0]) || !side((*screen)[1])) {
      r.Fail("\"screen\" is not a width and a height from 1 to " + std::to_string(Replay::kMaxScreenSide));
    } else {
      replay.screenWidth = static_cast<int>((*screen)[0].get<int64_t>());
      replay.screenHeight = static_cast<int>((*screen)[1].get<int64_t>());
    }
  }
  if (const Json* colours = r.Array("colours", kNumColorBubbleTypes)) {
    for (const Json& c : *colours) {
      auto type = c.is_string() ? ParseColorBubbleType(c.get_ref<const std::string&>()) : std::nullopt;
      if (!type) {
        r.Fail("\"colours\" holds " + c.dump() + ", not a bubble colour");
        break;
      }
      replay.colours.push_back(*type);
    }
  }
  if (const Json* inputs = r.Array("inputs", Replay::kMaxInputs)) {
    replay.inputs.reserve(inputs->size());
    // Starting from 0 lets the first input be at step 0.
    int64_t previous = 0;
    for (size_t i = 0; i < inputs->size() && r.ok(); ++i) {
      ReplayInput in;
      std::string what;
      if (!ReadInput((*inputs)[i], i, previous, in, what)) {
        // The message already names the input, and this Reader's own prefix is empty, so the place
        // appears once.
        r.Fail(what);
        break;
      }
      previous = in.step;
      replay.inputs.push_back(in);
    }
  }
  // The field must be present, but null is accepted and leaves replay.result empty.
  if (const Json* result = r.Field("result"); result && !result->is_null()) {
    if (!result->is_object()) {
      r.Fail("\"result\" is neither null nor an object");
    } else {
      Reader rr(*result, "result: ");
      ReplayResult res;
      const std::string verdict = rr.String("verdict", 16);
      if (rr.ok()) {
        if (auto v = ParseVerdict(verdict)) {
          res.verdict = *v;
        } else {
          rr.Fail("\"verdict\" is \"" + verdict + "\"; expected won or lost");
        }
      }
      res.score = static_cast<int>(rr.Int("score", 0, Replay::kMaxScore));
      res.shotsLeft = static_cast<int>(rr.Int("shots_left", 0, Replay::kMaxContinueShots * 2));
      res.grid = rr.Hash("grid");
      // Passes the inner fault up with its "result: " prefix. The result stored next may then be
      // half filled, but the check of r below refuses the whole replay.
      if (!rr.ok()) r.Fail(rr.error());
      replay.result = res;
    }
  }
  if (!r.ok()) return refuse(r.error());
  return replay;
}

// Opened as binary so that the bytes reach the parser unchanged on each platform.
std::optional<Replay> LoadReplayFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  // A short last read sets the stream's fail state yet still delivers bytes, hence the gcount
  // test: 70000 bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) break;  // ParseReplay refuses it by its size
  }
  return ParseReplay(text, path, error);
}

// An empty string means a match. anyGameVersion waives the version test alone; the level file must
// still have the recorded hash.
std::string CheckReplayMatchesGame(const Replay& replay, std::string_view fileName, bool anyGameVersion) {
  const std::string prefix = std::string(fileName) + ": ";
  if (!anyGameVersion && replay.game != AppServices::Version()) {
    return prefix + "recorded by game version \"" + replay.game + "\"; this is version \"" +
           std::string(AppServices::Version()) + "\"";
  }
  const std::string now = LevelFileHash(replay.level);
  if (now.empty()) return prefix + "level " + std::to_string(replay.level) + " is not shipped with this game";
  if (now != replay.levelHash) {
    return prefix + "recorded on another version of level " + std::to_string(replay.level) + " (its file hash was " +
           replay.levelHash + ", it is " + now + " now)";
  }
  return {};
}

// 64-bit FNV-1a: each byte is mixed in by XOR, then multiplied, with overflow wrapping. It detects
// accidental differences and is no cryptographic hash. Changing it would stop existing recordings
// from matching their levels.
std::string FileHash(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  // The bytes must be unsigned: a negative char would be sign-extended and flip the upper bits of
  // h.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return Hex(h);
}

// Empty when the level's text cannot be read. That cannot be confused with an empty file, whose
// hash still has 16 digits.
std::string LevelFileHash(int level) {
  auto text = ReadContentText(FileUtils::LevelPath(level));
  return text ? FileHash(*text) : std::string();
}

// Writes the grid as text and hashes that. The size comes first, an empty cell is a dot, and a
// slash ends each row, so the same bubbles in other places give other text. Enum values go into
// it, so renumbering kinds, types or covers changes the hash of an unchanged grid.
std::string GridHash(const Level& level) {
  std::string cells;
  // Only an estimate to save reallocations; the string grows past it when needed.
  cells.reserve(level.Tiles.size() * 16 * 3 + 8);
  cells += std::to_string(level.Rows) + "x" + std::to_string(level.Columns) + ":";
  for (const auto& row : level.Tiles) {
    for (const Bubble* b : row) {
      if (!b) {
        cells += '.';
        continue;
      }
      // Kinds without a case below keep type -1, and cover stays 0 for all but colour bubbles.
      int type = -1, cover = 0;
      switch (b->kind()) {
        case BubbleKind::Color:
          type = ToIndex(b->AsColor()->Type);
          cover = static_cast<int>(b->AsColor()->CoverType);
          break;
        case BubbleKind::Blocker: type = static_cast<int>(static_cast<const BlockerBubble*>(b)->Type); break;
        case BubbleKind::Collectable: type = static_cast<int>(static_cast<const CollectableBubble*>(b)->Type); break;
        case BubbleKind::Booster: type = static_cast<int>(static_cast<const BoosterBubble*>(b)->Type); break;
        default: break;
      }
      // Letter, type number, cover digit: kind 0 with type 12 and cover 1 gives "A121". The type
      // may vary in length because the cover takes exactly one character and the next cell starts
      // with a letter or a dot.
      cells += static_cast<char>('A' + static_cast<int>(b->kind()));
      cells += std::to_string(type);
      cells += static_cast<char>('0' + cover);
    }
    cells += '/';
  }
  return FileHash(cells);
}

}  // namespace bg
