#pragma once
// Rating a level: the bot plays it as the model player (the player the shipped levels are tuned
// for) over many seeds, a slice of each frame at a time so that the screen keeps its pace, and
// what it found is summed up: the win rate, the spread of the stars, the shots left, and the
// shots and star scores that would give a chosen win rate.
//
// The rule of the suggestion is the one the shipped levels were tuned with: the shots are set
// so that the model player wins the chosen share of its games, and the third star goes to about
// a quarter of its wins (the second to half of them, the first to nearly all). The leftover
// shots of a win pop for points, so the star scores are taken from a second round of games
// played with the suggested shots.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bot/level_bot.h"
#include "editor/level_draft.h"

namespace bg {

inline constexpr int kRatingSeeds = 40;
// The share of a frame the rating takes (a 60 Hz frame is 16.7 ms).
inline constexpr double kRatingSliceSeconds = 0.008;
inline constexpr double kSuggestedWinRate = 0.6;

struct RatingSummary {
  int runs = 0, wins = 0;
  std::array<int, 4> stars{};  // games won with 1, 2, 3 stars ([0]: lost)
  double meanShotsLeft = 0;    // over the wins
  std::vector<std::string> problems;  // broken play-loop rules the bot met, each once
  double WinRate() const { return runs > 0 ? static_cast<double>(wins) / runs : 0; }
};
RatingSummary Summarize(const std::vector<BotRun>& runs);

struct Suggestion {
  int shots = 0;
  std::array<int, 3> stars{};
};
// The shots for `winRate` from the games of a level with `shots` shots: what the games needed,
// a lost game taken to need a quarter more shots than it had.
int SuggestShots(const std::vector<BotRun>& runs, int shots, double winRate);
// The star scores from the wins' scores (`fallback` when nothing was won).
std::array<int, 3> SuggestStars(const std::vector<BotRun>& runs, std::array<int, 3> fallback);

class LevelRating {
 public:
  // Starts rating `draft` over seeds 1..seeds, dropping any rating under way. `revision` names
  // the version of the level rated (RatedRevision).
  void Start(const LevelDraft& draft, int seeds, int revision);
  void Cancel();
  bool Running() const { return !Rated() || !checked_; }
  // The win rate the suggestion is for; a new one plays the second round again.
  void SetTargetWinRate(double rate);
  double TargetWinRate() const { return target_; }
  // The suggestion, once both rounds are done.
  Suggestion Suggested() const { return {suggestedShots_, SuggestStars(checkRuns_, draft_.stars)}; }
  // Plays on for about `seconds` of real time (at least one turn of one game).
  void Advance(double seconds);
  // Plays the whole rating through (the benchmark, the tests).
  void Finish();

  float Progress() const;
  int Seeds() const { return seeds_; }
  int RatedRevision() const { return ratedRevision_; }
  // Counts finished games (a view redraws when it moves).
  int Revision() const {
    return static_cast<int>(runs_.size() + checkRuns_.size()) + (checked_ ? 500 : 0) + 1000 * starts_;
  }
  const std::vector<BotRun>& Runs() const { return runs_; }
  RatingSummary Summary() const { return Summarize(runs_); }
  nlohmann::json Report() const;

 private:
  bool Rated() const { return static_cast<int>(runs_.size()) >= seeds_; }
  void StartCheck();

  LevelDraft draft_;
  LevelBot::Options options_, checkOptions_;
  int seeds_ = 0;
  int next_ = 0;  // seeds started in the round under way
  int ratedRevision_ = -1;
  int starts_ = 0;
  double target_ = kSuggestedWinRate;
  int suggestedShots_ = 0;
  bool checked_ = true;
  std::unique_ptr<BotGame> game_;
  std::vector<BotRun> runs_, checkRuns_;
};

}  // namespace bg
