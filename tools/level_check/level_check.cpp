// Checks every level file of a folder against what the game expects of authored levels and
// against the booster plan. Prints one line per fault and exits 1 when there is any.
//
//   level_check content/levels [content/map.json]
//
// With a map file, checks it too: its chapters and pages against the level files found.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "level/level_checker.h"
#include "level/level_format.h"
#include "map/map_file.h"

namespace fs = std::filesystem;

// Gathers the numbered level files of a folder, checks them in number order, and then, if a map
// file is given, checks that against the highest level found. Faults are printed and counted
// through one lambda and do not stop the checks, so a single run reports them all. The count alone
// decides between status 0 and 1 at the end; a wrong number of arguments gives 2.
int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: level_check <levels folder> [<map file>]\n");
    return 2;
  }
  fs::path dir = argv[1];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::printf("%s: not a folder\n", dir.string().c_str());
    return 1;
  }
  int faults = 0;
  auto fault = [&](const std::string& line) {
    std::printf("%s\n", line.c_str());
    ++faults;
  };
  std::map<int, fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::path p = entry.path();
    std::string stem = p.stem().string();
    bool numeric = !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    // Refusing leading zeros keeps numbers unique, since 07.json would otherwise collide with
    // 7.json in the map. The six-digit limit keeps std::stoi within int.
    if (p.extension() != ".json" || !numeric || stem[0] == '0' || stem.size() > 6) {
      fault(p.string() + ": (file): level files are named by their number, such as 7.json");
      continue;
    }
    files[std::stoi(stem)] = p;
  }
  if (files.empty()) fault(dir.string() + ": no level files");
  int expected = 1;
  for (const auto& [number, path] : files) {
    if (number != expected) {
      fault(path.string() + ": (file): levels are numbered without gaps; level " + std::to_string(expected) +
            " is missing");
      // Counting resumes from the number found, so a gap is reported once: with 1, 2 and 5, only
      // level 3 is named and 6 is expected next.
      expected = number;
    }
    ++expected;
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::string error;
    auto level = bg::ParseLevel(text, path.string(), number, error);
    if (!level) {
      // Without a parsed level there is no content to check, so the parser's message is the only
      // fault for this file besides a possible gap.
      fault(error);
      continue;
    }
    for (const auto& line : bg::CheckLevelContent(*level, path.string(), text)) fault(line);
  }
  if (argc == 3) {
    const fs::path mapFile = argv[2];
    std::ifstream in(mapFile, std::ios::binary);
    if (!in) {
      fault(mapFile.string() + ": (file): missing or unreadable");
    } else {
      std::stringstream buffer;
      buffer << in.rdbuf();
      // The map is sorted by number, so its last key is the highest level; 0 lets the map file be
      // checked even when no level was found.
      const int lastLevel = files.empty() ? 0 : files.rbegin()->first;
      std::vector<std::string> errors;
      bg::MapFile::Parse(buffer.str(), mapFile.string(), lastLevel, errors);
      for (const auto& line : errors) fault(line);
    }
  }
  if (faults > 0) {
    std::printf("level_check: %d fault(s) in %zu level(s)\n", faults, files.size());
    return 1;
  }
  std::printf("level_check: %zu levels, no faults\n", files.size());
  return 0;
}
