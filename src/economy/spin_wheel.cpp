/*
 * Reads the wheel's segment sets from JSON, draws a segment and keeps the spin timer and the
 * unpaid prize in the preferences store. Content is checked field by field, and a broken or
 * missing file gives way to sets built in code. The timer functions go through one reader of the
 * stored time, so they agree on what an unreadable value means. A spin runs in two steps:
 * StartSpin writes the prize as text, and PayPendingSpinPrize reads that text back and hands it to
 * RewardSystem. The two must keep the same text form, since the text may outlive the run that
 * wrote it.
 */
#include "economy/spin_wheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "economy/reward_data.h"
#include "economy/reward_system.h"
#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"
#include "services/game_data.h"

namespace bg {

namespace {

namespace PK = PreferenceKeys;
using Json = nlohmann::json;
using B = PurchasableBoosterBubbleType;

constexpr std::string_view kResource = "SpinWheel";
constexpr std::string_view kFileName = "content/spinwheel.json";
// Bounds the booster name as well as the sprite name. The error text in ReadSegment spells the
// number out, so the two change together.
constexpr size_t kMaxSpriteName = 64;

// Returns false so that a check can report and leave in one statement.
bool Fail(std::string& error, const std::string& field, const std::string& what) {
  error = std::string(kFileName) + ": " + field + ": " + what;
  return false;
}

// Fills `out` as it goes, so a failure leaves it half written; the caller drops the whole content
// then.
bool ReadSegment(const Json& v, const std::string& field, SpinReward& out, std::string& error) {
  if (!v.is_object()) return Fail(error, field, "must be an object");
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    // A misspelt field is refused rather than passed over, so a typing slip in the content shows
    // up at load.
    if (k != "rewardSprite" && k != "rewardAmount" && k != "isBooster" && k != "boosterBubbles" &&
        k != "rewardProbability") {
      return Fail(error, field + "." + k, "unknown field");
    }
  }
  auto sprite = JsonStringAtMost(v, "rewardSprite", kMaxSpriteName);
  if (!sprite) return Fail(error, field + ".rewardSprite", "must be a text of at most 64 bytes");
  out.rewardSprite = *sprite;
  // Read before the amount, because the amount's upper limit depends on whether the segment gives
  // boosters or coins.
  auto booster = JsonBool(v, "isBooster");
  if (!booster) return Fail(error, field + ".isBooster", "must be true or false");
  out.isBooster = *booster;
  const int maxAmount = out.isBooster ? kMaxRewardBoosters : kMaxRewardCoins;
  auto amount = JsonIntIn(v, "rewardAmount", 1, maxAmount);
  if (!amount) return Fail(error, field + ".rewardAmount", "must be a whole number from 1 to " + std::to_string(maxAmount));
  out.rewardAmount = *amount;
  // A coin segment may carry a boosterBubbles field, but its value is not looked at and the
  // default kind stays.
  if (out.isBooster) {
    auto name = JsonStringAtMost(v, "boosterBubbles", kMaxSpriteName);
    auto type = name ? ParsePurchasableBoosterBubbleType(*name) : std::nullopt;
    if (!type) {
      return Fail(error, field + ".boosterBubbles",
                  "must be one of SuperAim, RainbowBubble, HorizontalBomb, CircleBomb, ColorBomb");
    }
    out.boosterBubbles = *type;
  }
  auto weight = JsonIntIn(v, "rewardProbability", 0, 100);
  if (!weight) return Fail(error, field + ".rewardProbability", "must be a whole number from 0 to 100");
  out.rewardProbability = *weight;
  return true;
}

SpinReward Coins(int amount, int weight) { return {"coins", amount, false, B::SuperAim, weight}; }
SpinReward Booster(B type, int amount, int weight) {
  return {std::string(ToString(type)), amount, true, type, weight};
}

// Empty when no time is stored, which the callers treat as no timer. A stored text that cannot be
// read comes back as the present moment, so IsSpinAvailable finds it due.
std::optional<DateTime> StoredNextSpin() {
  if (!Preferences::HasKey(PK::NextSpinTime)) return std::nullopt;
  const std::string text = Preferences::GetString(PK::NextSpinTime, "");
  if (auto when = FromStoredForm(text)) return when;
  // One log line per run is enough, since the screen may ask for the timer again and again. The
  // text is cut to 40 bytes to keep a damaged value from flooding the log.
  static bool told = false;
  if (!told) {
    told = true;
    Log::Warning("the stored next spin time \"" + text.substr(0, 40) + "\" cannot be read; a spin is due now");
  }
  return Clock::Current().Now();
}

}  // namespace

bool ParseSpinWheelContent(std::string_view text, SpinWheelContent& out, std::string& error, std::string& warning) {
  std::string parseError;
  auto root = ParseJson(text, &parseError);
  if (!root) return Fail(error, "(file)", "not valid JSON: " + parseError);
  if (!root->is_object()) return Fail(error, "(file)", "must be a JSON object");
  for (auto it = root->begin(); it != root->end(); ++it) {
    if (it.key() != "currentVeriation" && it.key() != "speed" && it.key() != "veriations") {
      return Fail(error, it.key(), "unknown field");
    }
  }
  // Built apart from `out` and moved there at the end, so a failed parse leaves the caller's
  // content as it was.
  SpinWheelContent content;
  const Json* sets = JsonArrayAtMost(*root, "veriations", kMaxSpinVeriations);
  if (!sets || sets->size() < kMinSpinVeriations) {
    return Fail(error, "veriations", "must be a list of " + std::to_string(kMinSpinVeriations) + " to " +
                                         std::to_string(kMaxSpinVeriations) + " segment sets");
  }
  // The upper bound comes from the number of sets in this file: with three sets the index may be
  // 0, 1 or 2.
  auto current = JsonIntIn(*root, "currentVeriation", 0, static_cast<int>(sets->size()) - 1);
  if (!current) return Fail(error, "currentVeriation", "must name one of the segment sets");
  content.currentVeriation = *current;
  auto speed = JsonNumber(*root, "speed");
  // Written as a negated range test so that a value that is not a number fails too.
  if (!speed || !(*speed >= 0.5 && *speed <= 30)) return Fail(error, "speed", "must be 0.5 to 30 seconds");
  content.speed = static_cast<float>(*speed);
  warning.clear();
  for (size_t s = 0; s < sets->size(); ++s) {
    const std::string field = "veriations[" + std::to_string(s) + "]";
    const Json& set = (*sets)[s];
    // A set that is not an object gives null here and falls into the same error as a list of the
    // wrong length. The size test below also refuses a second field beside spinRewards.
    const Json* segments = set.is_object() ? JsonArrayAtMost(set, "spinRewards", kSpinSegments) : nullptr;
    if (!segments || segments->size() != kSpinSegments || set.size() != 1) {
      return Fail(error, field, "must be an object with \"spinRewards\", a list of 8 segments");
    }
    SpinRewardVeriation variation;
    int sum = 0;
    for (size_t i = 0; i < kSpinSegments; ++i) {
      if (!ReadSegment((*segments)[i], field + ".spinRewards[" + std::to_string(i) + "]", variation.spinRewards[i],
                       error)) {
        return false;
      }
      sum += variation.spinRewards[i].rewardProbability;
    }
    // Just the first set with a wrong sum is named. With a sum of 90, a draw of 95 lies past the
    // last segment and matches none.
    if (sum != 100 && warning.empty()) {
      warning = std::string(kFileName) + ": " + field + ": the weights add up to " + std::to_string(sum) +
                ", not 100" + (sum < 100 ? "; a draw above " + std::to_string(sum) + " keeps the previous prize" : "");
    }
    content.veriations.push_back(std::move(variation));
  }
  out = std::move(content);
  return true;
}

SpinWheelContent BuiltInSpinWheelContent() {
  SpinWheelContent c;
  // These weights add up to 100, so a draw from 0 to 99 finds a segment. The same set is stored
  // three times to meet kMinSpinVeriations.
  c.veriations.push_back({{Coins(10, 20), Booster(B::SuperAim, 1, 10), Coins(20, 15), Booster(B::RainbowBubble, 1, 10),
                           Coins(30, 15), Booster(B::CircleBomb, 1, 10), Coins(50, 10), Booster(B::ColorBomb, 1, 10)}});
  c.veriations.push_back(c.veriations[0]);
  c.veriations.push_back(c.veriations[0]);
  return c;
}

SpinWheelContent LoadSpinWheelContent() {
  auto text = ReadContentText(kResource);
  if (!text) {
    Log::Error(std::string(kFileName) + ": (file): missing; the wheel uses its built-in segments");
    return BuiltInSpinWheelContent();
  }
  SpinWheelContent content;
  std::string error, warning;
  if (!ParseSpinWheelContent(*text, content, error, warning)) {
    Log::Error(error + "; the wheel uses its built-in segments");
    return BuiltInSpinWheelContent();
  }
  if (!warning.empty()) Log::Warning(warning);
  return content;
}

void PickSpinSegment(const SpinRewardVeriation& weights, int r, int& rewardNumber, float& angle) {
  int cumulative = 0;
  for (int i = 0; i < kSpinSegments; ++i) {
    const int weight = weights.spinRewards[static_cast<size_t>(i)].rewardProbability;
    cumulative += weight;
    // With weights 20, 10, 15 and r = 20, segment 0 covers 0 to 20 and segment 1 covers 20 to 30;
    // both match and segment 1, tried later, stays. With r = 35, segment 2 matches and the angle
    // is 2520 + 90 = 2610. Leaving the loop at the first match would change who wins on a
    // boundary.
    if (cumulative - weight <= r && r <= cumulative) {
      angle = SpinAngleFor(i);
      rewardNumber = i;
    }
  }
}

// One minus the fourth power of what is left: at p = 0.5 that is 1 - 0.0625 = 0.9375, so half the
// time covers nearly the whole turn. Clamping first keeps a late frame from turning the wheel
// back.
float SpinCurve(float p) {
  p = std::clamp(p, 0.f, 1.f);
  const float q = 1.f - p;
  return 1.f - q * q * q * q;
}

namespace SpinWheelTimer {

bool IsSpinAvailable() {
  auto when = StoredNextSpin();
  return when && *when <= Clock::Current().Now();
}

// The stored time is now less the full wait, so it is already past and a spin is due. If the write
// fails the set-up mark is missing too, and the next call tries again.
void StartHandler() {
  if (Preferences::GetInt(PK::SpinOneTimeSetup, 0) != 0) return;
  const int hours = GameData::Instance().spinWheelTimeData.NextSpinTime;
  PreferenceBatch batch;
  batch.SetString(PK::NextSpinTime, ToStoredForm(Clock::Current().Now() - TimeSpan::FromHours(hours)));
  batch.SetInt(PK::SpinOneTimeSetup, 1);
  if (!Preferences::Commit(batch)) Log::Error("the wheel's first-run set-up could not be stored");
}

Remaining GetRemainTime() {
  Remaining r;
  auto when = StoredNextSpin();
  if (!when) {
    r.text = "00:00:00";
    return r;
  }
  const DateTime now = Clock::Current().Now();
  // A time equal to now counts as over, as in IsSpinAvailable. remainTime stays at its default in
  // that case.
  if (*when > now) {
    r.remainTime = *when - now;
    r.text = GetTimeFormat(r.remainTime);
  } else {
    r.isSpin = true;
    r.text = "00:00:00";
  }
  return r;
}

std::string GetTimeFormat(TimeSpan remaining) {
  // Three numbers of ten digits, two colons and the terminator need 33 bytes, so the buffer holds
  // even extreme values.
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", std::abs(remaining.Hours()), std::abs(remaining.Minutes()),
                std::abs(remaining.Seconds()));
  return text;
}

bool ReduceTimer() {
  Log::Info("Reduce Timer");
  auto when = StoredNextSpin();
  if (!when) return true;
  const int hours = GameData::Instance().spinWheelTimeData.ReduceSpinwheelTime;
  // Hours come off the stored time, not off now: with 5 hours left and a cut of 2, 3 remain. A
  // time already past just moves further back. An unreadable value is replaced here by a readable
  // one.
  if (!Preferences::SetString(PK::NextSpinTime, ToStoredForm(*when - TimeSpan::FromHours(hours)))) {
    Log::Error("the shorter spin wait could not be stored");
    return false;
  }
  return true;
}

DateTime NextSpinAfter(DateTime now) {
  return now + TimeSpan::FromHours(GameData::Instance().spinWheelTimeData.NextSpinTime);
}

}  // namespace SpinWheelTimer

bool StartSpin(const SpinReward& segment) {
  // Gives "coins 50" or "booster ColorBomb 2". PayPendingSpinPrize splits this at its first and
  // last space, so a booster name must not contain one.
  const std::string prize = segment.isBooster ? "booster " + std::string(ToString(segment.boosterBubbles)) + " " +
                                                    std::to_string(segment.rewardAmount)
                                              : "coins " + std::to_string(segment.rewardAmount);
  PreferenceBatch batch;
  batch.SetString(PK::NextSpinTime, ToStoredForm(SpinWheelTimer::NextSpinAfter(Clock::Current().Now())));
  batch.SetString(PK::SpinPendingPrize, prize);
  if (!Preferences::Commit(batch)) {
    Log::Error("the spin could not be stored; the wheel does not turn");
    return false;
  }
  return true;
}

bool HasPendingSpinPrize() { return Preferences::HasKey(PK::SpinPendingPrize); }

bool PayPendingSpinPrize(RewardSystem& rewards, bool shownByGiver) {
  if (!HasPendingSpinPrize()) return false;
  const std::string text = Preferences::GetString(PK::SpinPendingPrize, "");
  PreferenceBatch paid;
  // The removal travels in the same batch as the grant, so GrantPrize stores both or neither.
  paid.DeleteKey(PK::SpinPendingPrize);
  // "coins N" or "booster Kind N", N within the content's own ranges.
  const size_t first = text.find(' '), last = text.rfind(' ');
  // In "booster ColorBomb 2" the spaces are at 7 and 17, giving the kind, the nine letters between
  // and the number. In "coins 50" both searches find the same space, so the name is empty. Without
  // a space the kind is the whole text and the number is empty.
  const std::string kind = text.substr(0, first);
  const std::string name = first != last ? text.substr(first + 1, last - first - 1) : "";
  int amount = 0;
  const std::string number = first == std::string::npos ? "" : text.substr(last + 1);
  // Digits alone, six at most, keep std::stoi from throwing. Otherwise the amount stays 0, which
  // both branches below refuse.
  const bool digits = !number.empty() && number.size() <= 6 &&
                      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) amount = std::stoi(number);
  const auto booster = ParsePurchasableBoosterBubbleType(name);
  if (kind == "coins" && name.empty() && amount >= 1 && amount <= kMaxRewardCoins) {
    return rewards.GrantPrize(amount, B::SuperAim, 0, std::move(paid), "spin wheel", shownByGiver);
  }
  if (kind == "booster" && booster && amount >= 1 && amount <= kMaxRewardBoosters) {
    return rewards.GrantPrize(0, *booster, amount, std::move(paid), "spin wheel", shownByGiver);
  }
  Log::Error("the pending spin prize \"" + text.substr(0, 40) + "\" cannot be read; it is dropped");
  // Removed although nothing is paid, so the same unreadable text does not come up again at the
  // next start.
  Preferences::DeleteKey(PK::SpinPendingPrize);
  return false;
}

int CurrentSpinVeriation(const SpinWheelContent& content) {
  // A stored index can be past the end when the content now has fewer sets; the first set is shown
  // then.
  const int stored = Preferences::GetInt(PK::CurrentSpinVariation, 0);
  if (stored >= 0 && static_cast<size_t>(stored) < content.veriations.size()) return stored;
  return 0;
}

}  // namespace bg
