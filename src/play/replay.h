#pragma once
// A replay: everything a level attempt depends on, so that it can be played again headless to
// the same end. An attempt is fully determined by the level file, the world's seed (the colours
// dealt), the colour order the level drew, the screen it was played on (where the walls stand)
// and the player's inputs, each with the physics step it was taken at. The file ends with what
// the attempt came to: a hash of the final grid, the score and the verdict.
//
// The file is a small JSON object:
//   {"format":1,"game":"0.1.0","level":7,"level_hash":"9f...","seed":42,"screen":[540,960],
//    "colours":["Blue","Red",...],
//    "inputs":[{"step":120,"kind":"shot","aim":[0.31,0.95]},{"step":300,"kind":"swap"},
//              {"step":410,"kind":"orb"},{"step":500,"kind":"booster","booster":"ColorBomb"},
//              {"step":900,"kind":"continue","shots":5}],
//    "result":{"verdict":"won","score":5120,"shots_left":3,"grid":"a1..."}}
// "result" is null for an attempt left before its verdict.
//
// Reading never trusts the file: every count and number is bounded, and a refusal names the
// file and what is wrong with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/bubble_types.h"
#include "platform/core/math.h"

namespace bg {

class Level;

enum class ReplayInputKind { Shot, Swap, Orb, Booster, Continue };
enum class ReplayVerdict { Won, Lost };

std::string_view ToString(ReplayInputKind kind);
std::string_view ToString(ReplayVerdict verdict);

struct ReplayInput {
  int64_t step = 0;  // physics steps since the level was built
  ReplayInputKind kind = ReplayInputKind::Shot;
  Vec2 aim;          // a shot: the direction it left the shooter in
  PurchasableBoosterBubbleType booster = PurchasableBoosterBubbleType::SuperAim;
  int shots = 0;     // a continue: the shots it gave
  bool operator==(const ReplayInput&) const = default;
};

struct ReplayResult {
  ReplayVerdict verdict = ReplayVerdict::Lost;
  int score = 0;
  int shotsLeft = 0;  // at the verdict (a win's leftover shots then pop for points)
  std::string grid;  // GridHash of the final grid
  bool operator==(const ReplayResult&) const = default;
};

struct Replay {
  static constexpr int kFormat = 1;
  // Bounds on what a file may hold: far above any real attempt, low enough that a damaged or
  // hostile file cannot make the reader or the player loop or allocate without end.
  static constexpr size_t kMaxInputs = 20000;
  static constexpr int64_t kMaxStep = 50'000'000;  // about eleven days of play at 50 steps a second
  static constexpr int kMaxScreenSide = 16384;
  static constexpr int kMaxContinueShots = 1000;
  static constexpr int kMaxScore = 1'000'000'000;

  int format = kFormat;
  std::string game;       // the game's version that recorded it
  int level = 0;
  std::string levelHash;  // FileHash of the level file
  uint64_t seed = 0;
  int screenWidth = 540, screenHeight = 960;
  std::vector<ColorBubbleType> colours;  // the level's random colour order
  std::vector<ReplayInput> inputs;
  std::optional<ReplayResult> result;
  bool operator==(const Replay&) const = default;
};

// The text of a replay file.
std::string WriteReplay(const Replay& replay);
// Reads a replay; on a refusal returns nothing and sets `error` to "<fileName>: <what>".
std::optional<Replay> ParseReplay(std::string_view text, std::string_view fileName, std::string& error);
// Reads a replay file from disk (at most a few megabytes), with the same messages.
std::optional<Replay> LoadReplayFile(const std::string& path, std::string& error);
// Whether this build can play the replay back: the same game version (unless
// `anyGameVersion`) and the same level file as when it was recorded. Empty when it can,
// otherwise "<fileName>: <what>".
std::string CheckReplayMatchesGame(const Replay& replay, std::string_view fileName, bool anyGameVersion);

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string FileHash(std::string_view bytes);
// The hash of level n's file as shipped; empty when it has none.
std::string LevelFileHash(int level);
// A hash of what sits in each slot of the grid (kind, colour or type, cover).
std::string GridHash(const Level& level);

}  // namespace bg
