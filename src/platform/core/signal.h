#pragma once
// The one kind of observer: a signal that calls its connected listeners in the order they
// connected.
//
//   Signal<int> CoinsChanged;
//   Connection c = CoinsChanged.Connect([](int balance) { ... });   // kept by the listener
//   CoinsChanged.Emit(250);
//
// A Connection is scoped: destroying it (with the component that holds it) disconnects, so a
// listener never outlives what it captured. The rule during a notification: a listener
// disconnected while the signal is being emitted is not called from then on, even later in the
// same emission; a listener connected during an emission is first called by the next one. A
// signal destroyed while connections still exist leaves them harmless (they disconnect nothing).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bg {

namespace detail {
struct SlotState {
  bool connected = true;
};
}  // namespace detail

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<detail::SlotState> slot) : slot_(std::move(slot)) {}
  Connection(Connection&& o) noexcept = default;
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      slot_ = std::move(o.slot_);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (auto s = slot_.lock()) s->connected = false;
    slot_.reset();
  }
  bool connected() const {
    auto s = slot_.lock();
    return s && s->connected;
  }

 private:
  std::weak_ptr<detail::SlotState> slot_;
};

template <class... Args>
class Signal {
 public:
  using Listener = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  [[nodiscard]] Connection Connect(Listener listener) {
    Prune();
    auto slot = std::make_shared<Slot>();
    slot->listener = std::move(listener);
    slots_.push_back(slot);
    return Connection(std::shared_ptr<detail::SlotState>(slot, &slot->state));
  }

  void Emit(Args... args) {
    // A copy: listeners may connect and disconnect (themselves or others) while being called.
    const std::vector<std::shared_ptr<Slot>> now = slots_;
    for (const auto& slot : now) {
      if (slot->state.connected && slot->listener) slot->listener(args...);
    }
  }

  size_t listenerCount() const {
    size_t n = 0;
    for (const auto& s : slots_) n += s->state.connected ? 1 : 0;
    return n;
  }

 private:
  struct Slot {
    detail::SlotState state;
    Listener listener;
  };
  void Prune() {
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) { return !s->state.connected; });
  }
  std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace bg
