#include "economy/check_for_free_lives.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/game_object.h"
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

void CheckForFreeLives::CheckLives() {
  isRunningCountdown_ = false;
  const GameConfiguration& config = Config();
  const int lives = LivesSystem::Lives();
  if (lives >= config.MaxLives) return;
  const int64_t interval = config.TimeToNextLife;

  if (!Preferences::HasKey(PreferenceKeys::NextLifeTime)) return;
  const std::optional<DateTime> due = FromStoredForm(Preferences::GetString(PreferenceKeys::NextLifeTime));
  if (!due) {
    // A damaged due time: start a fresh interval rather than never refilling again.
    StartCountdown(static_cast<int>(std::max<int64_t>(interval, 0)));
    return;
  }
  const DateTime now = Clock::Current().Now();

  if (*due > now) {
    // A due time further away than one refill interval can only come from the device clock
    // having been moved back (the schedule never plans more than one interval ahead). Waiting
    // for it would keep the player without a life for as long as the clock jumped; the next
    // life comes at most one interval from now instead.
    const int64_t untilDue = (*due - now).Ticks() / TimeSpan::TicksPerSecond;
    StartCountdown(static_cast<int>(std::clamp<int64_t>(untilDue, 0, std::max<int64_t>(interval, 0))));
    return;
  }

  const int64_t elapsed = (now - *due).Ticks() / TimeSpan::TicksPerSecond;
  // The due life itself plus one per further full interval; an interval of 0 refills at once.
  const int64_t earned = interval > 0 ? elapsed / interval + 1 : config.MaxLives;
  const int64_t reached = static_cast<int64_t>(lives) + earned;
  const int newLives = static_cast<int>(std::min<int64_t>(reached, config.MaxLives));
  Preferences::SetInt(PreferenceKeys::NumLives, newLives);
  if (reached < config.MaxLives) {
    // The next life keeps the phase of the old schedule.
    StartCountdown(static_cast<int>(interval - elapsed % interval));
  }
  NotifyFinish();
}

void CheckForFreeLives::StartCountdown(int timeToNextLife) {
  SetTimeToNextLife(timeToNextLife);
  timeSpan_ = TimeSpan::FromSeconds(timeToNextLife);
  isRunningCountdown_ = true;
  if (!subscribers_.empty()) NotifyUpdate();
}

void CheckForFreeLives::StopCountdown() {
  isRunningCountdown_ = false;
  NotifyFinish();
}

void CheckForFreeLives::SetTimeToNextLife(int seconds) {
  Preferences::SetString(PreferenceKeys::NextLifeTime, ToStoredForm(Clock::Current().Now().AddSeconds(seconds)));
}

void CheckForFreeLives::Update() {
  if (!isRunningCountdown_) return;
  accTime_ += world().time.deltaTime;
  if (accTime_ < 1.0f) return;
  // What is above one second is dropped: a tick never comes sooner than a second of frames.
  accTime_ = 0;
  timeSpan_ = timeSpan_ - TimeSpan::FromSeconds(1);
  const int wholeSeconds = static_cast<int>(timeSpan_.Ticks() / TimeSpan::TicksPerSecond);
  SetTimeToNextLife(wholeSeconds);
  NotifyUpdate();
  if (wholeSeconds <= 0) {
    StopCountdown();
    AddLife();
  }
}

void CheckForFreeLives::AddLife() {
  Lives->AddLife(Config());
  if (LivesSystem::Lives() >= Config().MaxLives) {
    StopCountdown();
  } else if (!isRunningCountdown_) {
    StartCountdown(Config().TimeToNextLife);
  }
}

void CheckForFreeLives::RemoveLife() {
  Lives->RemoveLife(Config());
  if (LivesSystem::Lives() < Config().MaxLives && !isRunningCountdown_) {
    StartCountdown(Config().TimeToNextLife);
  }
}

void CheckForFreeLives::RefillLives(int numOfLives, bool isPurchaseViaCoin) {
  Lives->Refill(numOfLives, isPurchaseViaCoin);
  if (isPurchaseViaCoin) ReduceCoin();
  if (LivesSystem::Lives() >= Config().MaxLives) {
    StopCountdown();
  } else if (!isRunningCountdown_) {
    StartCountdown(Config().TimeToNextLife);
  }
}

void CheckForFreeLives::ReduceCoin() {
  Coins->SpendCoins(Config().LivesRefillCost);
}

CheckForFreeLives::SubscriptionId CheckForFreeLives::Subscribe(UpdateCallback update,
                                                               FinishCallback finish) {
  const SubscriptionId id = nextId_++;
  subscribers_.push_back({id, std::move(update), std::move(finish)});
  const int lives = LivesSystem::Lives();
  if (lives < Config().MaxLives) {
    NotifyUpdate();
  } else {
    NotifyFinish();
  }
  return id;
}

void CheckForFreeLives::Unsubscribe(SubscriptionId id) {
  std::erase_if(subscribers_, [id](const Entry& e) { return e.id == id; });
}

void CheckForFreeLives::NotifyUpdate() {
  std::vector<Entry> snapshot = subscribers_;
  const int lives = LivesSystem::Lives();
  for (const Entry& e : snapshot) {
    const bool stillThere = std::any_of(subscribers_.begin(), subscribers_.end(),
                                        [&](const Entry& s) { return s.id == e.id; });
    if (stillThere && e.update) e.update(timeSpan_, lives);
  }
}

void CheckForFreeLives::NotifyFinish() {
  std::vector<Entry> snapshot = subscribers_;
  const int lives = LivesSystem::Lives();
  for (const Entry& e : snapshot) {
    const bool stillThere = std::any_of(subscribers_.begin(), subscribers_.end(),
                                        [&](const Entry& s) { return s.id == e.id; });
    if (stillThere && e.finish) e.finish(lives);
  }
}

}  // namespace bg
