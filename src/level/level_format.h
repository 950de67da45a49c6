#pragma once
// Reading level definitions from their JSON files (content/levels/N.json). The format is
// described for authors in content/README.md. A fault is reported as one line
// "<file>: <field>: <what is wrong>"; the level then counts as missing.

#include <memory>
#include <string>
#include <string_view>

#include "level/level_info.h"

namespace bg {

// Limits far beyond any real level, so that a broken or hostile file is refused before it can
// take much memory or time. Each is refused with the file and the field named.
inline constexpr size_t kMaxLevelFileBytes = 256 * 1024;
inline constexpr int kMaxLevelRows = 1000;
inline constexpr int kMaxLevelColumns = 40;
inline constexpr int kMaxLevelShots = 10000;
inline constexpr int kMaxLevelGoalAmount = 100000;
inline constexpr size_t kMaxLevelRowText = 512;  // one row string
inline constexpr size_t kMaxLevelText = 128;     // a background name, goal line, colour or booster
inline constexpr size_t kMaxLevelListLength = 32;  // colours, boosters, goals

// Parses one level file. `expectedNumber` (when positive) must match the file's "number".
// Returns null and sets `error` on a fault.
std::unique_ptr<LevelInfo> ParseLevel(std::string_view text, std::string_view fileName, int expectedNumber,
                                      std::string& error);

// One tile code of a row string: "." empty, "R" a red bubble, "Ri" red under ice, "3c" the
// third random colour under cloud, "st" a stone... (the full table is in content/README.md).
// Returns false for an unknown code; `out` is null for an empty slot.
bool ParseTileCode(std::string_view code, std::unique_ptr<TileInfo>& out);
// The code of a tile ("." for null or a plain TileInfo).
std::string TileCode(const TileInfo* tile);

// A goal line such as "20 Red", "15 Random2", "4 Fish" or "8 Leaves" (names in any case).
std::unique_ptr<LevelGoal> ParseGoal(std::string_view text, std::string& error);
std::string GoalCode(const LevelGoal& goal);

// The file's text form of a level (the same format ParseLevel reads).
std::string SerializeLevel(const LevelInfo& level);

}  // namespace bg
