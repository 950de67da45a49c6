#pragma once
// The life refill countdown. One per scene that shows or uses lives; the game screen keeps it as
// its FreeLivesChecker.
//
// The truth is the stored due time of the next life ("next_life_time") together with the life
// count: both are written in one all-or-nothing write whenever a life is lost, earned or bought,
// so a kill at any moment never leaves fewer lives than the maximum without a countdown. The time
// shown is derived from the due time and the wall clock every frame, never summed from frame
// times: a game left open while the device sleeps, or running at two frames a second, earns its
// lives on time, and the stored due time is only ever moved by a life being earned (or when it is
// unusable, see CheckLives).

#include <functional>
#include <optional>

#include "economy/coins_system.h"
#include "economy/lives_system.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"
#include "platform/core/signal.h"

namespace bg {

class CheckForFreeLives : public Component {
 public:
  using UpdateCallback = std::function<void(TimeSpan remaining, int lives)>;
  using FinishCallback = std::function<void(int lives)>;

  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  CoinsSystem* Coins = &CoinsSystem::Instance();

  // While a countdown runs: the time to the next life in whole seconds (rounded up, so the
  // display reaches 00:00 as the life comes) and the lives, whenever either changes: once per
  // second at most from the clock, and at once when a life is lost, earned or bought.
  Signal<TimeSpan, int> CountdownUpdated;
  // When no countdown runs (lives at the maximum): the lives.
  Signal<int> CountdownFinished;

  // A lives display: both connections, kept by the display.
  struct Listener {
    Connection updated, finished;
  };
  // Connects a display, then tells every connected display the current state at once (an
  // update while a countdown runs, a finish otherwise).
  [[nodiscard]] Listener Subscribe(UpdateCallback update, FinishCallback finish);

  // The catch-up run, when the component is created and whenever the game comes back to the
  // foreground: lives earned since the due time, in the schedule's phase, then the countdown to
  // the next one. Lives below the maximum with no usable due time start a fresh interval.
  void CheckLives();

  // One life more or less, keeping the countdown consistent. RemoveLife is what a lost,
  // restarted or abandoned level costs. A write the store refuses changes nothing.
  void AddLife();
  void RemoveLife();
  // Bought with coins: LivesRefillCost coins and the lives in one write; false (nothing charged,
  // nothing given) when the balance is short, when the refill would add no life, or when the
  // store refused. Otherwise the ad reward.
  bool RefillLives(int numOfLives, bool isPurchaseViaCoin);

  bool isRunningCountdown() const { return isRunningCountdown_; }
  // The time last shown: whole seconds to the next life, zero when no countdown runs.
  TimeSpan remaining() const { return timeSpan_; }

  // The first live countdown in the world, if any (popups and rewards look it up).
  static CheckForFreeLives* Find(World& world);

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  const GameConfiguration& Config() const { return ConfigOrShared(GameConfig); }
  TimeSpan Interval() const;
  // A fresh interval from now; only the due time is written.
  void StartFreshInterval(DateTime now);
  // Lives earned from `due` (passed) up to `now`, written with the next due time.
  void CatchUp(DateTime now, DateTime due);
  // Writes `lives`, with a new due time when a countdown has to start, through `commit`.
  bool StoreLives(int lives, const std::function<bool(PreferenceBatch)>& commit);
  int64_t WholeSecondsLeft(DateTime now) const;
  // Tells the listeners; unless `always`, only when the whole seconds shown change.
  void Show(DateTime now, bool always);

  bool isRunningCountdown_ = false;
  DateTime due_;  // what is stored, while a countdown runs
  int64_t shownSeconds_ = -1;
  TimeSpan timeSpan_;
};

}  // namespace bg
