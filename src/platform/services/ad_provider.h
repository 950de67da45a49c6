#pragma once
// What the game asks of an advertisement network: an ad object per ad unit id that loads, says
// whether it is loaded, shows, and tells what happened (load failed, closed, reward earned).
// Every notification reaches its listeners on the frame thread, from Poll(): a network that
// answers on another thread, or from a browser callback, queues the answer and Poll delivers it.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <functional>

#include "platform/core/signal.h"

namespace bg {

enum class AdKind { Interstitial, Rewarded };

std::string_view AdKindName(AdKind kind);  // "interstitial", "rewarded"

class AdObject {
 public:
  virtual ~AdObject() = default;

  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }

  // Asks the network for an advertisement (a load already under way is not started again).
  virtual void Load() = 0;
  virtual bool IsLoaded() const = 0;
  // Shows the loaded advertisement full screen; nothing when none is loaded.
  virtual void Show() = 0;

  Signal<const std::string& /*reason*/> FailedToLoad;
  Signal<> Closed;
  Signal<> RewardEarned;  // rewarded advertisements only: watched to the end

 protected:
  AdObject(AdKind kind, std::string unitId) : kind_(kind), unitId_(std::move(unitId)) {}

 private:
  AdKind kind_;
  std::string unitId_;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual std::unique_ptr<AdObject> Create(AdKind kind, std::string unitId) = 0;
  // Delivers what the network answered since the last call; the frame thread calls it once a
  // frame.
  virtual void Poll() {}
};

// Answers handed over from any thread and run on the frame thread by Drain. A small bound
// keeps a misbehaving source from growing it without end: beyond it, answers are dropped and
// logged.
class FrameThreadQueue {
 public:
  static constexpr size_t kMaxPending = 256;
  void Post(std::function<void()> task);
  void Drain();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace bg
