/*
 * Simulates advertisements with the clock and TestAdSettings in place of a network. Load only
 * records a due time; a later Poll answers due loads, then advances the ad on screen, delivers its
 * reward and ends it once closed. At most one ad is on screen, held in showing_. Ads and provider
 * point at each other without owning, so each destructor tells the other side. FrameThreadQueue is
 * separate: it collects tasks under a lock until Drain runs them.
 */
#include "platform/services/test_ads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace bg {

std::string_view AdKindName(AdKind kind) { return kind == AdKind::Rewarded ? "rewarded" : "interstitial"; }

namespace {
// "a rewarded", "an interstitial"
std::string WithArticle(AdKind kind) {
  return std::string(kind == AdKind::Rewarded ? "a " : "an ") + std::string(AdKindName(kind));
}
}  // namespace

void FrameThreadQueue::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // A full queue refuses the new task and keeps those already waiting.
  if (pending_.size() >= kMaxPending) {
    Log::Error("an outside service sent more answers than a frame can take; one is dropped");
    return;
  }
  pending_.push_back(std::move(task));
}

void FrameThreadQueue::Drain() {
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(mutex_);
    // The tasks are taken out under the lock but run after it is released, so a task may call Post
    // without deadlocking. What it posts waits for the next Drain.
    now.swap(pending_);
  }
  for (auto& task : now) task();
}

namespace {

std::optional<double> ReadSeconds(const char* text) {
  if (!text) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The whole text must be a number: "2.5" passes, while "", "5s", "nan" and "-1" are refused.
  if (end == text || *end != '\0' || !std::isfinite(v) || v < 0 || v > 600) return std::nullopt;
  return v;
}

DateTime Now() { return Clock::Current().UtcNow(); }

}  // namespace

TestAdSettings& TestAdSettings::ForThisRun() {
  static TestAdSettings settings;
  return settings;
}

// used tells the caller how many arguments were consumed: 1 for a bare flag, 2 for a flag with a
// value. An unknown flag returns true with used 0; false means a bad value, with error set.
bool TestAdSettings::ReadFlag(std::string_view flag, const char* value, int& used, std::string& error) {
  used = 0;
  if (flag == "--ad-load-error") {
    loadError = true;
    used = 1;
  } else if (flag == "--ad-early-close") {
    earlyClose = true;
    used = 1;
  } else if (flag == "--ad-fill") {
    const std::string_view v = value ? value : "";
    if (v != "on" && v != "off") {
      error = "--ad-fill wants on or off";
      return false;
    }
    fill = v == "on";
    used = 2;
  } else if (flag == "--ad-load-delay" || flag == "--ad-duration") {
    auto seconds = ReadSeconds(value);
    if (!seconds) {
      error = std::string(flag) + " wants seconds from 0 to 600";
      return false;
    }
    (flag == "--ad-load-delay" ? loadDelaySeconds : durationSeconds) = *seconds;
    used = 2;
  }
  return true;
}

// ------------------------------------------------------------------------------- one ad

class TestAdObject final : public AdObject {
 public:
  // Load moves to Loading, AnswerLoad to Loaded or back to Idle, and Show to Shown. A Shown ad may
  // be loaded again.
  enum class State { Idle, Loading, Loaded, Shown };

  TestAdObject(TestAdProvider& provider, AdKind kind, std::string unitId)
      : AdObject(kind, std::move(unitId)), provider_(&provider) {
    provider_->Register(this);
  }
  ~TestAdObject() override {
    if (provider_) provider_->Unregister(this);
  }

  void Load() override {
    // A repeated Load neither pushes back the due time nor counts as another request.
    if (state_ == State::Loading || state_ == State::Loaded) return;
    ++provider_->loadsRequested_;
    state_ = State::Loading;
    due_ = Now().AddSeconds(provider_->settings.loadDelaySeconds);
  }
  bool IsLoaded() const override { return state_ == State::Loaded; }
  void Show() override {
    if (state_ != State::Loaded) return;
    // The refused ad stays Loaded, so it can be shown later without a new load.
    if (provider_->showing_) {
      Log::Warning("test ads: another advertisement is on screen; this one is not shown");
      return;
    }
    state_ = State::Shown;
    provider_->StartShowing(*this);
  }

  // A due load answers; true when it did.
  bool AnswerLoad(std::string& failure) {
    if (state_ != State::Loading || Now() < due_) return false;
    const TestAdSettings& s = provider_->settings;
    // With fill off and loadError both set, "No fill." wins. failure must arrive empty, because an
    // empty string means success below.
    if (!s.fill) failure = "No fill.";
    else if (s.loadError) failure = "Network error.";
    state_ = failure.empty() ? State::Loaded : State::Idle;
    return true;
  }

  void Forget() { provider_ = nullptr; }

 private:
  TestAdProvider* provider_;
  State state_ = State::Idle;
  DateTime due_;
};

// ------------------------------------------------------------------------------- on screen

int TestAdShowing::SecondsLeft() const {
  const double elapsed = (Now() - started_).TotalSeconds();
  // Rounding up keeps a started second on the count: with 5 seconds, 0.2 elapsed shows 5 and 4.1
  // shows 1. The maximum stops it at 0 after the end.
  return std::max(0, static_cast<int>(std::ceil(duration_ - elapsed)));
}

double TestAdShowing::SecondsToNextCount() const {
  const double left = duration_ - (Now() - started_).TotalSeconds();
  if (left <= 0) return std::numeric_limits<double>::infinity();
  // With 3.25 seconds left the count changes in 0.25. With exactly 3 left the fraction is 0, so a
  // full second is returned.
  const double fraction = left - std::floor(left);
  return fraction > 0 ? fraction : 1.0;
}

// Only marks the showing; Poll destroys it later, so the object stays valid for the caller.
void TestAdShowing::Close() { closed_ = true; }

void TestAdShowing::Tick() {
  if (closed_) return;
  const double elapsed = (Now() - started_).TotalSeconds();
  if (provider_->settings.earlyClose && elapsed >= duration_ / 2) {
    closed_ = true;  // the player left before the end: no reward
    return;
  }
  // Reaching the full duration earns the reward but does not close the ad, which stays until Close
  // is called.
  if (kind_ == AdKind::Rewarded && elapsed >= duration_) rewarded_ = true;
}

// ------------------------------------------------------------------------------- provider

TestAdProvider::~TestAdProvider() {
  for (TestAdObject* ad : ads_) ad->Forget();
}

std::unique_ptr<AdObject> TestAdProvider::Create(AdKind kind, std::string unitId) {
  return std::make_unique<TestAdObject>(*this, kind, std::move(unitId));
}

void TestAdProvider::Unregister(TestAdObject* ad) {
  ads_.erase(std::remove(ads_.begin(), ads_.end(), ad), ads_.end());
  // The showing carries on without its ad object; the reward and closing signals of that ad are
  // then skipped.
  if (showing_ && showing_->ad_ == ad) showing_->ad_ = nullptr;
}

void TestAdProvider::StartShowing(TestAdObject& ad) {
  showing_.reset(new TestAdShowing(*this, &ad, ad.kind(), ad.unitId(), settings.durationSeconds, Now()));
  Log::Info("test ads: showing " + WithArticle(ad.kind()) + " advertisement");
  Shown.Emit(*showing_);
}

void TestAdProvider::Poll() {
  // Listeners may make and drop ad objects: each one is looked up again before it is told.
  const std::vector<TestAdObject*> now = ads_;
  for (TestAdObject* ad : now) {
    if (std::find(ads_.begin(), ads_.end(), ad) == ads_.end()) continue;
    std::string failure;
    if (!ad->AnswerLoad(failure)) continue;
    if (failure.empty()) {
      Log::Info("test ads: " + WithArticle(ad->kind()) + " advertisement loaded");
    } else {
      // AnswerLoad has already put the ad back to Idle, so a listener can call Load again straight
      // away.
      ad->FailedToLoad.Emit(failure);
    }
  }
  if (!showing_) return;
  showing_->Tick();
  TestAdShowing& s = *showing_;
  // rewarded_ stays set on later frames, so the flag limits the signal to once per showing.
  if (s.rewarded_ && !rewardDelivered_) {
    rewardDelivered_ = true;
    if (s.ad_) s.ad_->RewardEarned.Emit();
  }
  if (showing_ && showing_->closed_) EndShowing();
}

void TestAdProvider::EndShowing() {
  // Moving the showing out first leaves showing_ empty while listeners run, so one of them can
  // show another loaded ad at once.
  std::unique_ptr<TestAdShowing> ended = std::move(showing_);
  rewardDelivered_ = false;
  ended->Ended.Emit();
  if (ended->ad_) ended->ad_->Closed.Emit();
}

}  // namespace bg
