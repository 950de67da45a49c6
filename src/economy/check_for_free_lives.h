#pragma once
// The life refill countdown. One per scene that shows or uses lives; the game screen keeps it as
// its FreeLivesChecker. The next life's due time is kept in the preferences store
// ("next_life_time"), refreshed every second, so the schedule survives restarts: when the
// component is created and whenever the game comes back to the foreground, CheckLives turns the
// time spent away into lives.

#include <functional>
#include <vector>

#include "economy/coins_system.h"
#include "economy/lives_system.h"
#include "platform/core/component.h"
#include "platform/core/date_time.h"

namespace bg {

class CheckForFreeLives : public Component {
 public:
  using UpdateCallback = std::function<void(TimeSpan remaining, int lives)>;
  using FinishCallback = std::function<void(int lives)>;
  using SubscriptionId = int;

  const GameConfiguration* GameConfig = nullptr;  // the shared record when empty
  LivesSystem* Lives = &LivesSystem::Instance();
  CoinsSystem* Coins = &CoinsSystem::Instance();

  // The catch-up run: lives earned while away, then the countdown to the next one.
  void CheckLives();
  void StartCountdown(int timeToNextLife);
  void StopCountdown();
  // Stores now + seconds as the next life's due time.
  void SetTimeToNextLife(int seconds);

  // The lives display registers here; it is called back at once with the current state.
  SubscriptionId Subscribe(UpdateCallback update, FinishCallback finish);
  void Unsubscribe(SubscriptionId id);

  // One life more or less, keeping the countdown consistent. RemoveLife is what a lost,
  // restarted or abandoned level costs.
  void AddLife();
  void RemoveLife();
  void RefillLives(int numOfLives, bool isPurchaseViaCoin);
  void ReduceCoin();

  bool isRunningCountdown() const { return isRunningCountdown_; }
  TimeSpan remaining() const { return timeSpan_; }

  // The first live countdown in the world, if any (popups and rewards look it up).
  static CheckForFreeLives* Find(World& world);

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  const GameConfiguration& Config() const { return ConfigOrShared(GameConfig); }
  void NotifyUpdate();
  void NotifyFinish();

  struct Entry {
    SubscriptionId id;
    UpdateCallback update;
    FinishCallback finish;
  };
  std::vector<Entry> subscribers_;
  SubscriptionId nextId_ = 1;
  bool isRunningCountdown_ = false;
  float accTime_ = 0;
  TimeSpan timeSpan_;
};

}  // namespace bg
