// bot: plays shipped levels headless through the real game and reports how it went.
//
//   bot --level 7 [--seeds 5]      one level, seeds 1..5
//   bot --all [--seeds 3] [--json] every level in content/levels
//   bot --all --player             as the player the levels are tuned for (a hand 3 degrees
//                                  off and a player's use of the swap and the orb; --aim-error
//                                  after it sets another hand)
//   bot --level 7 --record-replay DIR   also writes each attempt as a replay file into DIR
//   bot --replay FILE [--frame S] [--any-version]
//                                  plays a replay back and prints what it came to; the exit
//                                  status is 1 when that differs from the file's result, 2 when
//                                  the file cannot be played (damaged, another game version or
//                                  another version of its level: the message says which)
//
// Each level gets one line: wins and win rate, and over the wins the mean shots left at the
// verdict and the mean stars; the mean score of all runs.
// --json prints {"runs":[{"level":N,"seed":S,"won":true,"shots_used":U,"shots_left":L,"score":P,
// "stars":K}, ...]} on stdout. Broken invariants go to stderr and make the exit status 1.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "level/file_utils.h"
#include "platform/core/log.h"
#include "bot/level_bot.h"
#include "play/replay.h"
#include "bot/replay_player.h"

namespace {

// Ranges of the numeric options: the seeds run one after another, so a count must stay one a
// person could wait for, and first seed + count must never overflow.
constexpr long long kMaxLevel = 1000000;
constexpr long long kMaxSeeds = 1000000;
constexpr long long kMaxFirstSeed = 1LL << 40;

int Usage() {
  std::fprintf(stderr,
               "usage: bot (--level N | --all) [--seeds K] [--first-seed S] [--json] [--player] [--no-swap] [--no-energy] [--frame SECONDS] [--aim-error DEGREES] [--record-replay DIR]\n"
               "       bot --replay FILE [--frame SECONDS] [--any-version]\n"
               "       N from 1 to %lld, K from 1 to %lld, S from 0 to %lld\n",
               kMaxLevel, kMaxSeeds, kMaxFirstSeed);
  return 2;
}

// A whole number in [min, max]; false for anything else (text, trailing characters, a number
// too large for any type).
bool ParseInt(const char* text, long long& out, long long min, long long max) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return end && *end == '\0' && errno == 0 && out >= min && out <= max;
}

std::string Describe(const bg::ReplayResult& r) {
  return std::string(bg::ToString(r.verdict)) + ", score " + std::to_string(r.score) + ", shots left " +
         std::to_string(r.shotsLeft) + ", grid " + r.grid;
}

int PlayReplayFile(const std::string& path, double frameSeconds, bool anyVersion) {
  std::string error;
  std::optional<bg::Replay> replay = bg::LoadReplayFile(path, error);
  if (!replay) {
    std::fprintf(stderr, "bot: %s\n", error.c_str());
    return 2;
  }
  error = bg::CheckReplayMatchesGame(*replay, path, anyVersion);
  if (!error.empty()) {
    std::fprintf(stderr, "bot: %s\n", error.c_str());
    return 2;
  }
  bg::ReplayOutcome outcome = bg::PlayReplay(*replay, frameSeconds);
  if (!outcome.error.empty()) {
    std::fprintf(stderr, "bot: %s: %s\n", path.c_str(), outcome.error.c_str());
    return 1;
  }
  std::printf("replay %s: level %d seed %llu, %zu inputs, %lld steps\n", path.c_str(), replay->level,
              static_cast<unsigned long long>(replay->seed), replay->inputs.size(),
              static_cast<long long>(outcome.steps));
  std::printf("  in the file: %s\n", replay->result ? Describe(*replay->result).c_str() : "no verdict");
  std::printf("  played now:  %s\n", outcome.result ? Describe(*outcome.result).c_str() : "no verdict");
  for (const std::string& m : outcome.mismatches) std::printf("  MISMATCH %s\n", m.c_str());
  std::printf("%s\n", outcome.ok() ? "the same" : "DIFFERENT");
  return outcome.ok() ? 0 : 1;
}

bool WriteReplayInto(const std::string& dir, const bg::Replay& replay) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = std::filesystem::path(dir) / ("level-" + std::to_string(replay.level) + "-seed-" +
                                                                   std::to_string(replay.seed) + ".json");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bg::WriteReplay(replay);
  if (!out.flush()) {
    std::fprintf(stderr, "bot: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long level = 0, seeds = 1, firstSeed = 1;
  bool all = false, json = false, anyVersion = false;
  std::string replayFile, recordDir;
  bg::LevelBot::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--level" && i + 1 < argc) {
      if (!ParseInt(argv[++i], level, 1, kMaxLevel)) return Usage();
    } else if (a == "--all") {
      all = true;
    } else if (a == "--seeds" && i + 1 < argc) {
      if (!ParseInt(argv[++i], seeds, 1, kMaxSeeds)) return Usage();
    } else if (a == "--first-seed" && i + 1 < argc) {
      if (!ParseInt(argv[++i], firstSeed, 0, kMaxFirstSeed)) return Usage();
    } else if (a == "--json") {
      json = true;
    } else if (a == "--player") {
      options = bg::LevelBot::Options::Player();
    } else if (a == "--no-swap") {
      options.useSwap = false;
    } else if (a == "--frame" && i + 1 < argc) {
      options.frameSeconds = std::atof(argv[++i]);
      if (options.frameSeconds <= 0 || options.frameSeconds > 0.1) return Usage();
    } else if (a == "--aim-error" && i + 1 < argc) {
      options.aimErrorDegrees = static_cast<float>(std::atof(argv[++i]));
      if (options.aimErrorDegrees < 0 || options.aimErrorDegrees > 20) return Usage();
    } else if (a == "--no-energy") {
      options.useEnergy = false;
    } else if (a == "--replay" && i + 1 < argc) {
      replayFile = argv[++i];
    } else if (a == "--any-version") {
      anyVersion = true;
    } else if (a == "--record-replay" && i + 1 < argc) {
      recordDir = argv[++i];
      options.record = true;
    } else {
      return Usage();
    }
  }
  if (!replayFile.empty()) {
    if (all || level > 0 || options.record) return Usage();
    bg::Log::SetMinimumLevel(bg::LogLevel::Error);
    return PlayReplayFile(replayFile, options.frameSeconds, anyVersion);
  }
  if (all == (level > 0)) return Usage();

  std::vector<int> levels;
  if (all) {
    for (int n = 1; bg::FileUtils::FileExists(bg::FileUtils::LevelPath(n)); ++n) levels.push_back(n);
    if (levels.empty()) {
      std::fprintf(stderr, "bot: no level files found\n");
      return 1;
    }
  } else {
    if (!bg::FileUtils::FileExists(bg::FileUtils::LevelPath(static_cast<int>(level)))) {
      std::fprintf(stderr, "bot: level %lld does not exist\n", level);
      return 1;
    }
    levels.push_back(static_cast<int>(level));
  }

  bg::Log::SetMinimumLevel(bg::LogLevel::Error);
  bool broken = false;
  std::string out = "{\"runs\":[";
  bool firstRun = true;
  for (int n : levels) {
    int wins = 0, shotsLeft = 0, score = 0, stars = 0;
    for (long long s = firstSeed; s < firstSeed + seeds; ++s) {
      bg::BotRun run = bg::LevelBot::Play(n, static_cast<uint64_t>(s), options);
      if (run.replay && !WriteReplayInto(recordDir, *run.replay)) broken = true;
      for (const std::string& f : run.failures) {
        std::fprintf(stderr, "bot: level %d seed %lld: INVARIANT BROKEN: %s\n", n, s, f.c_str());
        broken = true;
      }
      if (run.won) {
        ++wins;
        shotsLeft += run.shotsLeft;
        stars += run.stars;
      }
      score += run.score;
      if (json) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s{\"level\":%d,\"seed\":%llu,\"won\":%s,\"shots_used\":%d,\"shots_left\":%d,\"score\":%d,\"stars\":%d}",
                      firstRun ? "" : ",", n, static_cast<unsigned long long>(s), run.won ? "true" : "false",
                      run.shotsUsed, run.shotsLeft, run.score, run.stars);
        out += line;
        firstRun = false;
      }
    }
    if (!json) {
      const double runs = static_cast<double>(seeds), won = std::max(wins, 1);
      std::printf("level %2d: won %3d/%lld (%3.0f%%)  shots left %4.1f  stars %.2f  score %6.0f\n", n, wins, seeds,
                  100.0 * wins / runs, shotsLeft / won, stars / won, score / runs);
      std::fflush(stdout);
    }
  }
  if (json) std::printf("%s]}\n", out.c_str());
  return broken ? 1 : 0;
}
