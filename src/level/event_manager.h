#pragma once
// A process-wide event bus keyed by event type. Delivery is synchronous, in registration order,
// on the frame thread.
//
//   class GoalCounter : public IEventListener<LeavesCollectedEvent> {
//     void HandleEvent(const LeavesCollectedEvent& e) override { ... }
//   };
//   EventManager::RegisterListener<LeavesCollectedEvent>(&counter);
//   EventManager::RaiseEvent(LeavesCollectedEvent{1});
//
// A listener unregisters itself before it goes away (GameState does so in its destructor).

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/signal.h"

namespace bg {

class IBaseEventListener {
 public:
  virtual ~IBaseEventListener() = default;
};

template <class T>
class IEventListener : public virtual IBaseEventListener {
 public:
  virtual void HandleEvent(const T& evt) = 0;
};

// Each event type is a Signal of its own; a registration is a connection to it, so the rule of
// signals holds: a listener unregistered while an event is delivered (its screen going away)
// is not called from then on.
class EventManager {
 public:
  // Registering twice delivers each event twice.
  template <class T>
  static void RegisterListener(IEventListener<T>* listener) {
    Bus<T>& bus = BusOf<T>();
    bus.everRegistered = true;
    bus.registrations.emplace_back(listener, bus.signal.Connect([listener](const T& evt) { listener->HandleEvent(evt); }));
  }

  // Removes the first registration of the listener for T.
  template <class T>
  static void UnregisterListener(IEventListener<T>* listener) {
    auto& list = BusOf<T>().registrations;
    auto pos = std::find_if(list.begin(), list.end(), [listener](const auto& r) { return r.first == listener; });
    if (pos != list.end()) list.erase(pos);
  }

  template <class T>
  static void RaiseEvent(const T& evt) {
    Bus<T>& bus = BusOf<T>();
    if (!bus.everRegistered) {
      // Nobody ever listened for this type: a wiring fault, reported rather than fatal.
      Log::Warning(std::string("event raised with no listener registered: ") + typeid(T).name());
      return;
    }
    bus.signal.Emit(evt);
  }

  // How many registrations T has now.
  template <class T>
  static size_t ListenerCount() {
    return BusOf<T>().registrations.size();
  }

 private:
  template <class T>
  struct Bus {
    Signal<const T&> signal;
    std::vector<std::pair<IEventListener<T>*, Connection>> registrations;
    bool everRegistered = false;
  };
  template <class T>
  static Bus<T>& BusOf() {
    static Bus<T> bus;
    return bus;
  }
};

}  // namespace bg
