#pragma once
// The test advertisement network, used by default on the desktop and in the browser: loads
// answer after a set delay, and a shown advertisement is a full-screen page drawn by the game
// (marked as a test ad, with a countdown and a close button). A rewarded one earns its reward
// only when it has run to the end of its countdown; closing it earlier earns nothing.
//
// Everything the real network can do wrong can be asked for: no fill, a load error, a slow
// load, the player closing early. The command line (and the page's URL on the web) sets them for
// trying each path by hand; tests set them directly.
//
// The countdown follows the wall clock (Clock), never the sum of frame times.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/signal.h"
#include "platform/services/ad_provider.h"

namespace bg {

struct TestAdSettings {
  bool fill = true;              // false: every load fails with "No fill."
  bool loadError = false;        // every load fails with "Network error."
  double loadDelaySeconds = 0.5; // from the load request to its answer
  double durationSeconds = 5;    // the countdown of a shown advertisement
  bool earlyClose = false;       // the player closes each advertisement half-way through

  // Reads one setting from the command line ("--ad-fill off", "--ad-load-error",
  // "--ad-load-delay 2", "--ad-duration 3", "--ad-early-close"). `value` is the next argument
  // (null when there is none); `used` says how many arguments were taken (0 when `flag` is not
  // one of these). A bad value gives false with `error` set.
  bool ReadFlag(std::string_view flag, const char* value, int& used, std::string& error);
  // The settings of this run: what the command line asked for (read by main).
  static TestAdSettings& ForThisRun();
};

class TestAdProvider;

// One advertisement on screen. The view draws it and calls Close when the player taps close.
class TestAdShowing {
 public:
  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  double durationSeconds() const { return duration_; }
  // Whole seconds left on the countdown (0 once it has run out).
  int SecondsLeft() const;
  // Seconds until SecondsLeft() next counts down.
  double SecondsToNextCount() const;
  // A rewarded advertisement that ran to the end has earned its reward.
  bool rewardEarned() const { return rewarded_; }
  bool closed() const { return closed_; }
  // Ends the advertisement; the closed notification follows (after the reward, when earned).
  void Close();

  // The view's hook: the advertisement ended (it is about to be forgotten).
  Signal<> Ended;

 private:
  friend class TestAdProvider;
  friend class TestAdObject;
  TestAdShowing(TestAdProvider& provider, class TestAdObject* ad, AdKind kind, std::string unitId,
                double duration, DateTime started)
      : provider_(&provider), ad_(ad), kind_(kind), unitId_(std::move(unitId)), duration_(duration),
        started_(started) {}
  void Tick();

  TestAdProvider* provider_;
  class TestAdObject* ad_;  // null once the ad object is gone
  AdKind kind_;
  std::string unitId_;
  double duration_;
  DateTime started_;
  bool rewarded_ = false;
  bool closed_ = false;
};

class TestAdProvider final : public AdProvider {
 public:
  explicit TestAdProvider(TestAdSettings s = {}) : settings(s) {}
  ~TestAdProvider() override;

  TestAdSettings settings;

  std::unique_ptr<AdObject> Create(AdKind kind, std::string unitId) override;
  // Answers due loads, runs the countdown of the advertisement on screen and delivers what
  // happened.
  void Poll() override;

  // The advertisement on screen, or null.
  TestAdShowing* showing() { return showing_.get(); }
  // A view connects here to draw each advertisement when it is shown.
  Signal<TestAdShowing&> Shown;
  // Loads asked for so far (tests count them).
  int loadsRequested() const { return loadsRequested_; }

 private:
  friend class TestAdObject;
  friend class TestAdShowing;
  void Register(TestAdObject* ad) { ads_.push_back(ad); }
  void Unregister(TestAdObject* ad);
  void StartShowing(TestAdObject& ad);
  void EndShowing();

  std::vector<TestAdObject*> ads_;
  std::unique_ptr<TestAdShowing> showing_;
  int loadsRequested_ = 0;
  bool rewardDelivered_ = false;
};

}  // namespace bg
