#include "economy/check_for_free_lives.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace bg {

CheckForFreeLives* CheckForFreeLives::Find(World& world) {
  return world.FindComponent<CheckForFreeLives>();
}

void CheckForFreeLives::Awake() {
  if (!Preferences::HasKey(PreferenceKeys::NumLives)) Preferences::SetInt(PreferenceKeys::NumLives, Config().MaxLives);
  CheckLives();
}

void CheckForFreeLives::OnApplicationPause(bool paused) {
  if (!paused) CheckLives();
}

TimeSpan CheckForFreeLives::Interval() const {
  return TimeSpan::FromTicks(std::max(Config().TimeToNextLife, 0) * TimeSpan::TicksPerSecond);
}

void CheckForFreeLives::CheckLives() {
  const DateTime now = Clock::Current().Now();
  if (LivesSystem::Lives() >= Config().MaxLives) {
    isRunningCountdown_ = false;
    Show(now, true);
    return;
  }
  std::optional<DateTime> due;
  if (Preferences::HasKey(PreferenceKeys::NextLifeTime)) {
    due = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
    if (!due) Log::Warning("the next life's due time \"next_life_time\" could not be read; a new countdown starts");
  }
  if (!due) {
    // Lives below the maximum with no due time (a damaged one, or a save from before lives and
    // their timer were written together) would never refill: a fresh interval starts.
    StartFreshInterval(now);
    return;
  }
  if (*due > now + Interval()) {
    // A due time further away than one refill interval can only come from the device clock
    // having been moved back (the schedule never plans more than one interval ahead). Waiting
    // for it would keep the player without a life for as long as the clock jumped; the next
    // life comes at most one interval from now instead.
    StartFreshInterval(now);
    return;
  }
  if (*due > now) {
    isRunningCountdown_ = true;
    due_ = *due;
    Show(now, true);
    return;
  }
  CatchUp(now, *due);
}

void CheckForFreeLives::StartFreshInterval(DateTime now) {
  const DateTime due = now + Interval();
  if (!Preferences::SetString(PreferenceKeys::NextLifeTime, ToStoredForm(due))) {
    Log::Error("the next life's due time could not be stored; the countdown waits for the next catch-up");
    isRunningCountdown_ = false;
    return;
  }
  isRunningCountdown_ = true;
  due_ = due;
  Show(now, true);
}

void CheckForFreeLives::CatchUp(DateTime now, DateTime due) {
  const int maxLives = Config().MaxLives;
  const int lives = LivesSystem::Lives();
  if (lives >= maxLives) {
    isRunningCountdown_ = false;
    Show(now, true);
    return;
  }
  const int64_t step = Interval().Ticks();
  // The due life itself plus one per further full interval; an interval of 0 refills at once.
  const int64_t earned = step > 0 ? (now - due).Ticks() / step + 1 : maxLives;
  const int64_t reached = static_cast<int64_t>(lives) + earned;
  PreferenceBatch batch;
  batch.SetInt(PreferenceKeys::NumLives, static_cast<int>(std::min<int64_t>(reached, maxLives)));
  const bool stillShort = reached < maxLives;
  // The next life keeps the phase of the old schedule (earned < maxLives here: no overflow).
  const DateTime next = due + TimeSpan::FromTicks(earned * step);
  if (stillShort) batch.SetString(PreferenceKeys::NextLifeTime, ToStoredForm(next));
  if (!Preferences::Commit(batch)) {
    // The stored schedule is as it was; the next catch-up (a new scene, coming back to the
    // game) earns these lives.
    Log::Error("earned lives could not be stored; they come with the next catch-up");
    isRunningCountdown_ = false;
    return;
  }
  isRunningCountdown_ = stillShort;
  due_ = next;
  Show(now, true);
}

int64_t CheckForFreeLives::WholeSecondsLeft(DateTime now) const {
  const int64_t ticks = std::max<int64_t>((due_ - now).Ticks(), 0);
  return (ticks + TimeSpan::TicksPerSecond - 1) / TimeSpan::TicksPerSecond;
}

void CheckForFreeLives::Show(DateTime now, bool always) {
  if (!isRunningCountdown_) {
    shownSeconds_ = -1;
    timeSpan_ = TimeSpan();
    if (always) CountdownFinished.Emit(LivesSystem::Lives());
    return;
  }
  const int64_t seconds = WholeSecondsLeft(now);
  if (!always && seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  timeSpan_ = TimeSpan::FromTicks(seconds * TimeSpan::TicksPerSecond);
  CountdownUpdated.Emit(timeSpan_, LivesSystem::Lives());
}

void CheckForFreeLives::Update() {
  if (!isRunningCountdown_) return;
  const DateTime now = Clock::Current().Now();
  if (now >= due_ || due_ > now + Interval()) {
    // A life is due, or the device clock was moved back while the game was open: the stored
    // schedule decides (another scene's countdown may have earned this life already).
    CheckLives();
  } else {
    Show(now, false);
  }
  if (isRunningCountdown_) WakeForNextWallSecond(world());
}

bool CheckForFreeLives::StoreLives(int lives, const std::function<bool(PreferenceBatch)>& commit) {
  const DateTime now = Clock::Current().Now();
  const bool full = lives >= Config().MaxLives;
  const bool starts = !full && !isRunningCountdown_;
  const DateTime due = now + Interval();
  PreferenceBatch batch;
  batch.SetInt(PreferenceKeys::NumLives, lives);
  if (starts) batch.SetString(PreferenceKeys::NextLifeTime, ToStoredForm(due));
  if (!commit(std::move(batch))) return false;
  if (full) {
    isRunningCountdown_ = false;
  } else if (starts) {
    isRunningCountdown_ = true;
    due_ = due;
  }
  Show(now, true);
  return true;
}

namespace {
bool CommitOrLog(PreferenceBatch batch) {
  if (Preferences::Commit(batch)) return true;
  Log::Error("a change of lives could not be stored; the lives stay as they were");
  return false;
}
}  // namespace

void CheckForFreeLives::AddLife() {
  StoreLives(LivesSystem::AfterAddLife(LivesSystem::Lives(), Config()), CommitOrLog);
}

void CheckForFreeLives::RemoveLife() {
  StoreLives(LivesSystem::AfterRemoveLife(LivesSystem::Lives()), CommitOrLog);
}

bool CheckForFreeLives::RefillLives(int numOfLives, bool isPurchaseViaCoin) {
  const int before = LivesSystem::Lives();
  const int lives = LivesSystem::AfterRefill(before, numOfLives, isPurchaseViaCoin, Config());
  if (!isPurchaseViaCoin) return lives > before && StoreLives(lives, CommitOrLog);
  // The coin refill sets a fixed count: with as many lives already (a second tap, a maximum
  // above it) the coins would buy nothing, or fewer lives.
  if (lives <= before) return false;
  CoinsSystem* coins = Coins ? Coins : &CoinsSystem::Instance();
  const int cost = Config().LivesRefillCost;
  return StoreLives(lives, [coins, cost](PreferenceBatch batch) { return coins->Pay(cost, std::move(batch)); });
}

CheckForFreeLives::Listener CheckForFreeLives::Subscribe(UpdateCallback update, FinishCallback finish) {
  Listener listener;
  if (update) listener.updated = CountdownUpdated.Connect(std::move(update));
  if (finish) listener.finished = CountdownFinished.Connect(std::move(finish));
  // Every display registered hears the state, the new one with the others.
  if (isRunningCountdown_) {
    CountdownUpdated.Emit(timeSpan_, LivesSystem::Lives());
  } else {
    CountdownFinished.Emit(LivesSystem::Lives());
  }
  return listener;
}

}  // namespace bg
