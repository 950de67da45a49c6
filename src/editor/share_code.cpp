/*
 * Packs a level draft into one line of URL-safe text and turns such text back into a draft. Writer
 * and reader walk the same fields in the same order through adaptive bit models, and each bit
 * coded shifts the odds of its model, so both sides must make the same model calls in the same
 * order or all that follows decodes wrongly. The packed bytes get a version byte in front and a
 * check sum behind, then become base64. Reading undoes this in reverse, tests sizes and indices as
 * they arrive, and ends by passing the result through the level reader.
 */
#include "editor/share_code.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "level/level_checker.h"
#include "level/level_format.h"

namespace bg {

namespace {

// First byte of every code. The reader refuses any other value, so raise it when the field order,
// a tree width, or the order of the palette, theme or type lists changes: codes already handed out
// would otherwise decode to a different level.
constexpr uint8_t kCodeVersion = 1;

// ------------------------------------------------------------------------------- range coder

// A binary range coder with adaptive bit models: each model learns how likely its bit is 0.
constexpr int kModelBits = 11;
constexpr uint32_t kModelOne = 1u << kModelBits;
// Each bit moves a model 1/32 of the way towards what was seen. The shift rounds down, so p stays
// between 31 and 2017 of 2048, and neither bit value ever ends up with an empty share of the
// range.
constexpr int kMoveBits = 5;
constexpr uint32_t kTop = 1u << 24;

struct BitModel {
  // Chance of a 0 bit in 1/2048ths, starting even at 1024. One 0 bit lifts it to 1056, one 1 bit
  // drops it to 992.
  uint16_t p = kModelOne / 2;
};

class Encoder {
 public:
  // Splits the range in proportion to the model: a 0 keeps the lower part, a 1 the upper. A bit
  // the model expects leaves the range nearly whole and so costs little output. Decoder::Bit must
  // make the same split and the same model update.
  void Bit(BitModel& m, int bit) {
    const uint32_t bound = (range_ >> kModelBits) * m.p;
    if (bit == 0) {
      range_ = bound;
      m.p = static_cast<uint16_t>(m.p + ((kModelOne - m.p) >> kMoveBits));
    } else {
      low_ += bound;
      range_ -= bound;
      m.p = static_cast<uint16_t>(m.p - (m.p >> kMoveBits));
    }
    // Keeps the range at 24 bits or more, so that the shift by kModelBits still leaves enough
    // precision for the next split.
    while (range_ < kTop) {
      range_ <<= 8;
      ShiftLow();
    }
  }
  std::vector<uint8_t> Finish() {
    // Five shifts push out the cached byte, any 0xFF bytes still waiting and the four bytes of
    // low_. The output is then moved away, so an encoder is finished once.
    for (int i = 0; i < 5; ++i) ShiftLow();
    // The first byte out is always the empty cache: it carries nothing.
    if (!out_.empty()) out_.erase(out_.begin());
    // Trailing zero bytes are what the decoder reads past the end anyway.
    while (!out_.empty() && out_.back() == 0) out_.pop_back();
    return std::move(out_);
  }

 private:
  // Moves the top byte of low_ towards the output. Bit 32 of low_ is a carry out of earlier
  // additions. A top byte of 0xFF without a carry cannot be written yet, since a later carry would
  // turn it to 0x00 and raise the byte before it, so it is only counted. With 0x12 cached and two
  // 0xFF waiting, a carry writes 0x13 0x00 0x00.
  void ShiftLow() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t temp = cache_;
      do {
        out_.push_back(static_cast<uint8_t>(temp + carry));
        temp = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    // After a write the count is 0, so this counts the byte just cached; otherwise it counts one
    // more waiting 0xFF.
    ++cacheSize_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0;
  // The cached byte plus the 0xFF bytes waiting behind it. It starts at 1 for the empty cache, as
  // the loop in ShiftLow decrements before it tests and would wrap from 0.
  uint64_t cacheSize_ = 1;
  std::vector<uint8_t> out_;
};

class Decoder {
 public:
  // Loads four bytes, not five, because Finish dropped the empty first one. The input is held by
  // reference and must outlive the decoder.
  explicit Decoder(const std::vector<uint8_t>& in) : in_(in) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | Next();
  }
  int Bit(BitModel& m) {
    const uint32_t bound = (range_ >> kModelBits) * m.p;
    int bit;
    if (code_ < bound) {
      range_ = bound;
      m.p = static_cast<uint16_t>(m.p + ((kModelOne - m.p) >> kMoveBits));
      bit = 0;
    } else {
      // code_ is kept relative to the start of the current range, so taking the upper part means
      // subtracting the lower one.
      code_ -= bound;
      range_ -= bound;
      m.p = static_cast<uint16_t>(m.p - (m.p >> kMoveBits));
      bit = 1;
    }
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | Next();
    }
    return bit;
  }

 private:
  // Past the end it gives zeros, which restores the trailing zeros Finish cut off. Running out of
  // input is therefore no error here; the callers have to check the values they get.
  uint8_t Next() { return at_ < in_.size() ? in_[at_++] : 0; }
  const std::vector<uint8_t>& in_;
  size_t at_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

// A value of `Bits` bits as a tree of bit models (each bit learns in the context of the ones
// before it).
template <int Bits>
struct Tree {
  // Indexed by the bits seen so far behind a leading 1, so entry 0 is not used. With two bits, the
  // value 2 (binary 10) goes through models[1] and models[3] and ends at m = 6; Get subtracts 4 to
  // return 2.
  std::array<BitModel, 1u << Bits> models{};
  // Writes the low `Bits` bits only, so callers must keep the value below 1 << Bits.
  void Put(Encoder& e, uint32_t value) {
    uint32_t m = 1;
    for (int i = Bits - 1; i >= 0; --i) {
      const int bit = static_cast<int>((value >> i) & 1u);
      e.Bit(models[m], bit);
      m = (m << 1) | static_cast<uint32_t>(bit);
    }
  }
  uint32_t Get(Decoder& d) {
    uint32_t m = 1;
    for (int i = 0; i < Bits; ++i) m = (m << 1) | static_cast<uint32_t>(d.Bit(models[m]));
    return m - (1u << Bits);
  }
};

// Whole numbers of any size: the count of significant bits, then the bits below the top one.
struct Number {
  Tree<6> length;
  std::array<BitModel, 32> bits{};
  // The top bit is always 1 and is implied by the length. 13 (binary 1101) is written as length 4
  // and then 1, 0, 1; zero is the length 0 alone.
  void Put(Encoder& e, uint32_t v) {
    int n = 0;
    while (n < 32 && (v >> n) != 0) ++n;
    length.Put(e, static_cast<uint32_t>(n));
    for (int i = n - 2; i >= 0; --i) e.Bit(bits[static_cast<size_t>(i)], static_cast<int>((v >> i) & 1u));
  }
  uint32_t Get(Decoder& d) {
    // Six bits can say up to 63, while `bits` has 32 models and the value 32 bits: the cap keeps
    // the index inside the array.
    const uint32_t n = std::min<uint32_t>(length.Get(d), 32);
    if (n == 0) return 0;
    uint32_t v = 1;
    for (int i = static_cast<int>(n) - 2; i >= 0; --i) v = (v << 1) | static_cast<uint32_t>(d.Bit(bits[static_cast<size_t>(i)]));
    return v;
  }
  // Signed values (a draft may hold a negative score): zigzag.
  void PutSigned(Encoder& e, int v) {
    // Small negative numbers stay short: 3 becomes 6 and -3 becomes 5. Without this the sign bit
    // would make every negative number 32 bits long.
    const uint32_t u = static_cast<uint32_t>(v);
    Put(e, (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
  }
  int GetSigned(Decoder& d) {
    const uint32_t u = Get(d);
    return static_cast<int>((u >> 1) ^ (0u - (u & 1u)));
  }
};

// ------------------------------------------------------------------------------- the level

// The slot models: whether a slot repeats its left neighbour (in the context of whether the
// slot before did, and whether left and upper agree), whether it repeats the upper one, and the
// tile itself (in the context of whether the left one is empty).
struct SlotModels {
  std::array<BitModel, 4> sameAsLeft{};
  // Entry 0 serves the first column, which has no left neighbour; entry 1 serves the others.
  std::array<BitModel, 2> sameAsUp{};
  // Seven bits, so a palette index must stay below 128.
  std::array<Tree<7>, 2> tile{};
};

// Gives the position in the palette, which is what the code stores. A tile the palette does not
// know becomes entry 0 instead of failing the whole code.
int TileIndex(const std::string& code) {
  const auto& codes = PaletteCodes();
  auto it = std::find(codes.begin(), codes.end(), code);
  return it == codes.end() ? 0 : static_cast<int>(it - codes.begin());
}

// The slot above (r, c) in the staggered grid, or -1.
int UpIndex(const std::vector<std::vector<int>>& tiles, int r, int c) {
  if (r == 0) return -1;
  const auto& above = tiles[static_cast<size_t>(r - 1)];
  if (static_cast<size_t>(c) < above.size()) return above[static_cast<size_t>(c)];
  // The row above is shorter, so its last slot stands in: under a row of 11, slot 11 of a row of
  // 12 looks at slot 10.
  return above.empty() ? -1 : above.back();
}

// Everything learned during one code. Both sides start from a fresh set. `count` is shared by the
// background's letters, the colours and the goals, so these influence each other's odds and cannot
// be reordered on one side only.
struct Models {
  Number number;
  Tree<6> columns;
  Number rows;
  Number shots;
  Number star;
  Tree<3> background;
  Tree<8> letter;
  Tree<6> count;
  Tree<4> colour;
  Tree<5> boosters;
  Tree<2> goalKind;
  Tree<4> goalTarget;
  Number amount;
  SlotModels slots;
};

struct GoalCodeParts {
  uint32_t kind = 0, target = 0;
};

// Looks the target name up in the colour, random and collectable lists in turn, giving kinds 0, 1
// and 2 with the position in the list; "Leaves" is kind 3. An unknown name gives nothing, and
// ShareCode then leaves that goal out.
std::optional<GoalCodeParts> GoalParts(const DraftGoal& g) {
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    if (g.target == ToString(static_cast<ColorBubbleType>(i))) return GoalCodeParts{0, static_cast<uint32_t>(i)};
  }
  for (int i = 0; i < kNumRandomBubbleTypes; ++i) {
    if (g.target == ToString(static_cast<RandomBubbleType>(i))) return GoalCodeParts{1, static_cast<uint32_t>(i)};
  }
  for (int i = 0; i < kNumCollectableBubbleTypes; ++i) {
    if (g.target == ToString(static_cast<CollectableBubbleType>(i))) return GoalCodeParts{2, static_cast<uint32_t>(i)};
  }
  if (g.target == "Leaves") return GoalCodeParts{3, 0};
  return std::nullopt;
}

std::optional<std::string> GoalTarget(uint32_t kind, uint32_t target) {
  switch (kind) {
    case 0:
      if (target < static_cast<uint32_t>(kNumColorBubbleTypes)) return std::string(ToString(static_cast<ColorBubbleType>(target)));
      break;
    case 1:
      if (target < static_cast<uint32_t>(kNumRandomBubbleTypes)) return std::string(ToString(static_cast<RandomBubbleType>(target)));
      break;
    case 2:
      if (target < static_cast<uint32_t>(kNumCollectableBubbleTypes)) {
        return std::string(ToString(static_cast<CollectableBubbleType>(target)));
      }
      break;
    // Two bits hold the kind, so only 3 lands here from a code, and its target is ignored.
    default: return std::string("Leaves");
  }
  return std::nullopt;
}

uint32_t Checksum(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Takes six bits at a time from the top; used bits simply drift out of `acc`. Leftover bits are
// filled up with zeros on the right: the single byte 0xFF gives "_w", 63 and then binary 11
// widened to 110000 (48).
std::string ToBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 63u];
    }
  }
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63u];
  return out;
}

// Appends to `out`, which may hold some bytes already when a foreign character makes it fail.
// Fewer than eight bits left at the end are dropped as the writer's filling.
bool FromBase64(std::string_view text, std::vector<uint8_t>& out) {
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    const size_t v = kAlphabet.find(ch);
    if (v == std::string_view::npos) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return true;
}

}  // namespace

std::string ShareCode(const LevelDraft& d) {
  Models m;
  Encoder e;
  m.number.PutSigned(e, d.number);
  // Clamped to what six bits can hold. A width outside the reader's limits still makes a code, but
  // ReadShareCode refuses it.
  m.columns.Put(e, static_cast<uint32_t>(std::clamp(d.columns, 0, 63)));
  m.rows.Put(e, static_cast<uint32_t>(d.rows.size()));
  m.shots.PutSigned(e, d.shots);
  for (int s : d.stars) m.star.PutSigned(e, s);
  // The background: none, one of the themes, or (in a draft that names another) its letters.
  uint32_t theme = 0;
  if (!d.background.empty()) {
    // 7 means the name is spelled out. A listed theme is stored as its position plus one, so the
    // list must stay at six entries or fewer to keep clear of it.
    theme = 7;
    for (size_t i = 0; i < kLevelBackgrounds.size(); ++i) {
      if (kLevelBackgrounds[i] == d.background) theme = static_cast<uint32_t>(i + 1);
    }
  }
  m.background.Put(e, theme);
  if (theme == 7) {
    const size_t n = std::min(d.background.size(), kMaxLevelText);
    // The count has six bits, so a longer name is cut to 63 letters.
    m.count.Put(e, static_cast<uint32_t>(std::min<size_t>(n, 63)));
    for (size_t i = 0; i < std::min<size_t>(n, 63); ++i) m.letter.Put(e, static_cast<uint8_t>(d.background[i]));
  }
  const size_t colours = std::min(d.colours.size(), kMaxLevelListLength);
  m.count.Put(e, static_cast<uint32_t>(colours));
  for (size_t i = 0; i < colours; ++i) m.colour.Put(e, static_cast<uint32_t>(ToIndex(d.colours[i])));
  uint32_t boosters = 0;
  // One bit per booster, the first in the lowest. The tree carries five bits, so a sixth booster
  // would need a wider one.
  for (size_t i = 0; i < d.boosters.size(); ++i) boosters |= d.boosters[i] ? 1u << i : 0u;
  m.boosters.Put(e, boosters);
  // Gathered before anything is written, because the count comes first and must not include goals
  // that GoalParts could not place.
  std::vector<std::pair<GoalCodeParts, int>> goals;
  for (const DraftGoal& g : d.goals) {
    if (auto parts = GoalParts(g); parts && goals.size() < kMaxLevelListLength) goals.push_back({*parts, g.amount});
  }
  m.count.Put(e, static_cast<uint32_t>(goals.size()));
  for (const auto& [parts, amount] : goals) {
    m.goalKind.Put(e, parts.kind);
    m.goalTarget.Put(e, parts.target);
    m.amount.PutSigned(e, amount);
  }
  std::vector<std::vector<int>> tiles;
  for (int r = 0; r < d.Rows(); ++r) {
    std::vector<int> row(static_cast<size_t>(std::max(d.Width(r), 0)));
    for (int c = 0; c < static_cast<int>(row.size()); ++c) row[static_cast<size_t>(c)] = TileIndex(d.At(r, c));
    int repeated = 0;
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      const int tile = row[static_cast<size_t>(c)];
      const int up = UpIndex(tiles, r, c);
      if (c > 0) {
        const int left = row[static_cast<size_t>(c - 1)];
        const bool same = tile == left;
        // The context runs from 0 to 3: 2 if the previous slot was a repeat, plus 1 if left and
        // upper hold the same tile. Runs and agreeing neighbours so get their own odds.
        e.Bit(m.slots.sameAsLeft[static_cast<size_t>(repeated * 2 + (left == up ? 1 : 0))], same ? 1 : 0);
        repeated = same ? 1 : 0;
        if (same) continue;
        // Once the tile is known to differ from the left one, an upper tile equal to the left one
        // is ruled out too, so no bit is spent on it.
        if (up >= 0 && up != left) {
          e.Bit(m.slots.sameAsUp[1], tile == up ? 1 : 0);
          if (tile == up) continue;
        }
      } else if (up >= 0) {
        e.Bit(m.slots.sameAsUp[0], tile == up ? 1 : 0);
        if (tile == up) continue;
      }
      m.slots.tile[c > 0 && row[static_cast<size_t>(c - 1)] == 0 ? 1 : 0].Put(e, static_cast<uint32_t>(tile));
    }
    tiles.push_back(std::move(row));
  }
  // Layout before base64: version, packed level, then four bytes of check sum over both, lowest
  // byte first.
  std::vector<uint8_t> bytes{kCodeVersion};
  const std::vector<uint8_t> payload = e.Finish();
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const uint32_t sum = Checksum(bytes.data(), bytes.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return ToBase64(bytes);
}

std::optional<LevelDraft> ReadShareCode(std::string_view code, std::string& error) {
  if (code.empty()) {
    error = "the level code is empty";
    return std::nullopt;
  }
  if (code.size() > kMaxShareCodeLength) {
    error = "the level code is " + std::to_string(code.size()) + " characters long, more than the limit of " +
            std::to_string(kMaxShareCodeLength);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  if (!FromBase64(code, bytes)) {
    error = "the level code holds a character that is not in any level code (it may be cut or mistyped)";
    return std::nullopt;
  }
  // The version byte and the check sum alone take five bytes.
  if (bytes.size() < 5) {
    error = "the level code is too short to hold a level (it may be cut)";
    return std::nullopt;
  }
  const size_t body = bytes.size() - 4;
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) sum |= static_cast<uint32_t>(bytes[body + static_cast<size_t>(i)]) << (8 * i);
  if (sum != Checksum(bytes.data(), body)) {
    error = "the level code is damaged (its check does not match: a character is changed, missing or extra)";
    return std::nullopt;
  }
  // Tested after the check sum, so a mistyped first character is reported as damage and not as
  // another version.
  if (bytes[0] != kCodeVersion) {
    error = "the level code is of another version of the game (" + std::to_string(bytes[0]) + ")";
    return std::nullopt;
  }
  const std::vector<uint8_t> payload(bytes.begin() + 1, bytes.begin() + static_cast<std::ptrdiff_t>(body));
  Decoder in(payload);
  Models m;
  LevelDraft d;
  d.number = m.number.GetSigned(in);
  d.columns = static_cast<int>(m.columns.Get(in));
  const uint32_t rows = m.rows.Get(in);
  // Columns and rows are checked before any slot is made, as they decide how much the loops below
  // allocate.
  if (d.columns < 2 || d.columns > kMaxLevelColumns) {
    error = "the level code's level has " + std::to_string(d.columns) + " columns (2 to " +
            std::to_string(kMaxLevelColumns) + " can be read)";
    return std::nullopt;
  }
  if (rows < 1 || rows > static_cast<uint32_t>(kMaxLevelRows)) {
    error = "the level code's level has " + std::to_string(rows) + " rows (1 to " + std::to_string(kMaxLevelRows) +
            " can be read)";
    return std::nullopt;
  }
  d.shots = m.shots.GetSigned(in);
  for (int& s : d.stars) s = m.star.GetSigned(in);
  const uint32_t theme = m.background.Get(in);
  d.background.clear();
  // A number past the theme list but below 7 leaves the background empty.
  if (theme >= 1 && theme <= kLevelBackgrounds.size()) {
    d.background = std::string(kLevelBackgrounds[theme - 1]);
  } else if (theme == 7) {
    // No limit test is needed: six bits cannot ask for more than 63 letters.
    const uint32_t n = m.count.Get(in);
    for (uint32_t i = 0; i < n; ++i) d.background += static_cast<char>(m.letter.Get(in));
  }
  const uint32_t colours = m.count.Get(in);
  if (colours > kMaxLevelListLength) {
    error = "the level code lists " + std::to_string(colours) + " colours, more than the limit of " +
            std::to_string(kMaxLevelListLength);
    return std::nullopt;
  }
  d.colours.clear();
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t c = m.colour.Get(in);
    if (c >= static_cast<uint32_t>(kNumColorBubbleTypes)) {
      error = "the level code names colour " + std::to_string(c) + ", which the game does not have";
      return std::nullopt;
    }
    d.colours.push_back(static_cast<ColorBubbleType>(c));
  }
  const uint32_t boosters = m.boosters.Get(in);
  for (size_t i = 0; i < d.boosters.size(); ++i) d.boosters[i] = (boosters >> i) & 1u;
  const uint32_t goals = m.count.Get(in);
  if (goals > kMaxLevelListLength) {
    error = "the level code lists " + std::to_string(goals) + " goals, more than the limit of " +
            std::to_string(kMaxLevelListLength);
    return std::nullopt;
  }
  d.goals.clear();
  for (uint32_t i = 0; i < goals; ++i) {
    const uint32_t kind = m.goalKind.Get(in);
    const uint32_t target = m.goalTarget.Get(in);
    const int amount = m.amount.GetSigned(in);
    std::optional<std::string> name = GoalTarget(kind, target);
    if (!name) {
      error = "the level code's goal " + std::to_string(i + 1) + " has a target the game does not have";
      return std::nullopt;
    }
    d.goals.push_back({amount, *name});
  }
  const int paletteSize = static_cast<int>(PaletteCodes().size());
  std::vector<std::vector<int>> tiles;
  d.rows.clear();
  for (int r = 0; r < static_cast<int>(rows); ++r) {
    std::vector<int> row(static_cast<size_t>(d.Width(r)));
    int repeated = 0;
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      const int up = UpIndex(tiles, r, c);
      int tile = -1;
      if (c > 0) {
        const int left = row[static_cast<size_t>(c - 1)];
        const bool same = in.Bit(m.slots.sameAsLeft[static_cast<size_t>(repeated * 2 + (left == up ? 1 : 0))]) != 0;
        repeated = same ? 1 : 0;
        if (same) tile = left;
        // The tests before in.Bit mirror the writer's conditions. A bit may be read only where one
        // was written, or every later value is off.
        if (tile < 0 && up >= 0 && up != left && in.Bit(m.slots.sameAsUp[1]) != 0) tile = up;
      } else if (up >= 0 && in.Bit(m.slots.sameAsUp[0]) != 0) {
        tile = up;
      }
      if (tile < 0) {
        tile = static_cast<int>(m.slots.tile[c > 0 && row[static_cast<size_t>(c - 1)] == 0 ? 1 : 0].Get(in));
        // Seven bits can name entries beyond the palette; this keeps the lookup of the row's codes
        // below in bounds.
        if (tile >= paletteSize) {
          error = "the level code's row " + std::to_string(r + 1) + " holds a tile the game does not have";
          return std::nullopt;
        }
      }
      row[static_cast<size_t>(c)] = tile;
    }
    std::vector<std::string> codes;
    for (int t : row) codes.push_back(PaletteCodes()[static_cast<size_t>(t)]);
    d.rows.push_back(std::move(codes));
    tiles.push_back(std::move(row));
  }
  // What the code gives must be a level the reader takes, within its limits.
  std::string readError;
  if (!d.ToLevel(readError)) {
    error = "the level code: " + readError;
    return std::nullopt;
  }
  // The draft returned is the one read back from the text, not the one decoded above, so a shared
  // level passes the same reader as a level from a file.
  std::optional<LevelDraft> read = LevelDraft::FromText(d.ToText(), "the level code", readError);
  if (!read) {
    error = readError;
    return std::nullopt;
  }
  return read;
}

}  // namespace bg
