#include "editor/level_rating.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"

namespace bg {

namespace {

// The score at fraction `q` (0..1) of the sorted scores.
int Quantile(std::vector<int> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  return values[static_cast<size_t>(std::lround(at))];
}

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

Suggestion Suggest(const std::vector<BotRun>& runs, const LevelDraft& draft, double winRate) {
  Suggestion s;
  s.shots = draft.shots;
  s.stars = draft.stars;
  if (runs.empty()) return s;
  // The shots each game needed: a won game what it used, a lost one a quarter more than it had.
  std::vector<int> needed;
  std::vector<int> scores;
  for (const BotRun& r : runs) {
    if (r.won) {
      needed.push_back(std::max(1, draft.shots - r.shotsLeft));
      scores.push_back(r.score);
    } else {
      needed.push_back(draft.shots + (draft.shots + 3) / 4);
    }
  }
  std::sort(needed.begin(), needed.end());
  const size_t k = static_cast<size_t>(std::clamp<long>(std::lround(std::ceil(winRate * static_cast<double>(needed.size()))), 1,
                                                        static_cast<long>(needed.size())));
  s.shots = std::clamp(needed[k - 1], 1, 10000);
  if (scores.empty()) return s;
  // The wins' scores: nearly all reach the first star, half the second, a quarter the third.
  s.stars[0] = RoundDown(Quantile(scores, 0.05), 10);
  s.stars[1] = std::max(s.stars[0] + 10, RoundDown(Quantile(scores, 0.5), 10));
  s.stars[2] = std::max(s.stars[1] + 10, RoundDown(Quantile(scores, 0.75), 10));
  return s;
}

void LevelRating::Start(const LevelDraft& draft, int seeds, int revision) {
  Cancel();
  options_ = LevelBot::Options::Player();
  options_.levelText = draft.ToText();
  level_ = draft.number;
  seeds_ = std::max(seeds, 0);
  next_ = 0;
  ratedRevision_ = revision;
  ++starts_;
  runs_.clear();
}

void LevelRating::Cancel() {
  game_.reset();
  seeds_ = next_ = 0;
  runs_.clear();
  ++starts_;
}

void LevelRating::Advance(double seconds) {
  const double end = MonotonicSeconds() + seconds;
  do {
    if (!game_) {
      if (next_ >= seeds_) return;
      ++next_;
      game_ = std::make_unique<BotGame>(level_, static_cast<uint64_t>(next_), options_);
    }
    if (!game_->Step()) {
      runs_.push_back(game_->Run());
      game_.reset();
    }
  } while (MonotonicSeconds() < end);
}

void LevelRating::Finish() {
  while (Running()) Advance(1.0);
}

float LevelRating::Progress() const {
  return seeds_ > 0 ? static_cast<float>(runs_.size()) / static_cast<float>(seeds_) : 0.f;
}

nlohmann::json LevelRating::Report() const {
  const RatingSummary s = Summary();
  return {{"running", Running()}, {"seeds", seeds_}, {"played", s.runs}, {"wins", s.wins},
          {"stars", s.stars}, {"shots_left", s.meanShotsLeft}, {"problems", s.problems}};
}

}  // namespace bg
