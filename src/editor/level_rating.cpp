/*
 * Plays the bot over a row of seeds in two rounds and turns the results into suggested shots and
 * star scores. Start sets up the first round, and Advance steps one game at a time until its time
 * is used up. When the first round is full, StartCheck works out the shots and either reuses those
 * games or prepares a second round with the new count. The size of runs_ against seeds_ tells
 * which round is under way.
 */
#include "editor/level_rating.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"

namespace bg {

namespace {

// The score at fraction `q` (0..1) of the sorted scores.
int Quantile(std::vector<int> values, double q) {
  // Takes the nearest rank, without interpolation: for 40 scores and q = 0.75, 0.75 * 39 = 29.25
  // gives index 29.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  return values[static_cast<size_t>(std::lround(at))];
}

// 1234 with step 10 gives 1230; a score below one step gives the step itself, so the result is not
// 0.
int RoundDown(int score, int step) { return std::max(step, score / step * step); }

}  // namespace

RatingSummary Summarize(const std::vector<BotRun>& runs) {
  RatingSummary s;
  double left = 0;
  for (const BotRun& r : runs) {
    ++s.runs;
    if (r.won) {
      ++s.wins;
      left += r.shotsLeft;
      // The clamp keeps a win out of slot 0, which counts losses.
      ++s.stars[static_cast<size_t>(std::clamp(r.stars, 1, 3))];
    } else {
      ++s.stars[0];
    }
    for (const std::string& f : r.failures) {
      if (std::find(s.problems.begin(), s.problems.end(), f) == s.problems.end()) s.problems.push_back(f);
    }
  }
  s.meanShotsLeft = s.wins > 0 ? left / s.wins : 0;
  return s;
}

int SuggestShots(const std::vector<BotRun>& runs, int shots, double winRate) {
  if (runs.empty()) return shots;
  std::vector<int> needed;
  // With 30 shots, a win with 5 left needed 25, and a loss counts as 30 + 33 / 4 = 38.
  for (const BotRun& r : runs) needed.push_back(r.won ? std::max(1, shots - r.shotsLeft) : shots + (shots + 3) / 4);
  std::sort(needed.begin(), needed.end());
  const double want = std::ceil(std::clamp(winRate, 0.0, 1.0) * static_cast<double>(needed.size()));
  // For 40 games and a rate of 0.6, k is 24: the 24th smallest need is enough for 24 of the games.
  // The lower bound of 1 keeps k - 1 valid at rate 0.
  const size_t k = std::clamp<size_t>(static_cast<size_t>(want), 1, needed.size());
  return std::clamp(needed[k - 1], 1, 10000);
}

std::array<int, 3> SuggestStars(const std::vector<BotRun>& runs, std::array<int, 3> fallback) {
  std::vector<int> scores;
  for (const BotRun& r : runs) {
    if (r.won) scores.push_back(r.score);
  }
  if (scores.empty()) return fallback;
  std::array<int, 3> stars{};
  stars[0] = RoundDown(Quantile(scores, 0.05), 10);
  // The + 10 keeps the scores rising when wins are alike: all at 500 gives 500, 510, 520.
  stars[1] = std::max(stars[0] + 10, RoundDown(Quantile(scores, 0.5), 10));
  stars[2] = std::max(stars[1] + 10, RoundDown(Quantile(scores, 0.75), 10));
  return stars;
}

void LevelRating::Start(const LevelDraft& draft, int seeds, int revision) {
  // Must come first, as it clears seeds_ and sets checked_, which are set anew below.
  Cancel();
  draft_ = draft;
  options_ = LevelBot::Options::Player();
  options_.levelText = draft.ToText();
  seeds_ = std::max(seeds, 0);
  ratedRevision_ = revision;
  checked_ = false;
}

void LevelRating::Cancel() {
  game_.reset();
  seeds_ = next_ = 0;
  runs_.clear();
  checkRuns_.clear();
  checked_ = true;
  ++starts_;
}

void LevelRating::SetTargetWinRate(double rate) {
  rate = std::clamp(rate, 0.1, 1.0);
  if (rate == target_) return;
  target_ = rate;
  // Only the second round depends on the target. If the first is still running, StartCheck picks
  // up the new target when it ends.
  if (seeds_ > 0 && Rated()) StartCheck();
}

void LevelRating::StartCheck() {
  game_.reset();
  // The second round uses the same seeds from 1 again, so only the shots differ.
  next_ = 0;
  checkRuns_.clear();
  ++starts_;
  suggestedShots_ = SuggestShots(runs_, draft_.shots, target_);
  if (suggestedShots_ == draft_.shots) {
    checkRuns_ = runs_;  // the games played are the games with those shots
    checked_ = true;
    return;
  }
  LevelDraft check = draft_;
  check.shots = suggestedShots_;
  checkOptions_ = options_;
  checkOptions_.levelText = check.ToText();
  checked_ = false;
}

void LevelRating::Advance(double seconds) {
  const double end = MonotonicSeconds() + seconds;
  do {
    if (!Running()) return;
    // Fixed before the step, because storing a finished run can make Rated() true, and that run
    // belongs to the first round.
    const bool checking = Rated();
    std::vector<BotRun>& into = checking ? checkRuns_ : runs_;
    if (!game_) {
      ++next_;
      game_ = std::make_unique<BotGame>(draft_.number, static_cast<uint64_t>(next_), checking ? checkOptions_ : options_);
    }
    // An unfinished game stays in game_ and goes on at the next call.
    if (!game_->Step()) {
      into.push_back(game_->Run());
      game_.reset();
      if (!checking && Rated()) {
        StartCheck();
      } else if (checking && static_cast<int>(checkRuns_.size()) >= seeds_) {
        checked_ = true;
      }
    }
  } while (MonotonicSeconds() < end);
}

void LevelRating::Finish() {
  while (Running()) Advance(1.0);
}

float LevelRating::Progress() const {
  if (seeds_ <= 0) return 0.f;
  // Each round is half: 40 runs and 10 of 40 check runs give 50 / 80. A second round that was not
  // needed counts as full.
  return static_cast<float>(runs_.size() + (checked_ ? static_cast<size_t>(seeds_) : checkRuns_.size())) /
         static_cast<float>(2 * seeds_);
}

nlohmann::json LevelRating::Report() const {
  const RatingSummary s = Summary();
  nlohmann::json report = {{"running", Running()}, {"seeds", seeds_}, {"played", s.runs}, {"wins", s.wins},
                            {"stars", s.stars}, {"shots_left", s.meanShotsLeft}, {"problems", s.problems},
                            {"target", target_}};
  if (!Running() && seeds_ > 0) {
    const Suggestion g = Suggested();
    report["suggestion"] = {{"shots", g.shots}, {"stars", g.stars}};
  }
  return report;
}

}  // namespace bg
