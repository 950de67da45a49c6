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
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"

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

class EventManager {
 public:
  using ListenerMap = std::unordered_map<std::type_index, std::vector<IBaseEventListener*>>;

  // Appends the listener to T's list; registering twice delivers each event twice.
  template <class T>
  static void RegisterListener(IEventListener<T>* listener) {
    RegisteredListeners()[std::type_index(typeid(T))].push_back(listener);
  }

  // Removes the first registration of the listener for T.
  template <class T>
  static void UnregisterListener(IEventListener<T>* listener) {
    auto& map = RegisteredListeners();
    auto it = map.find(std::type_index(typeid(T)));
    if (it == map.end()) return;
    auto& list = it->second;
    auto pos = std::find(list.begin(), list.end(), static_cast<IBaseEventListener*>(listener));
    if (pos != list.end()) list.erase(pos);
  }

  template <class T>
  static void RaiseEvent(const T& evt) {
    auto& map = RegisteredListeners();
    auto it = map.find(std::type_index(typeid(T)));
    if (it == map.end()) {
      // Nobody ever listened for this type: a wiring fault, reported rather than fatal.
      Log::Warning(std::string("event raised with no listener registered: ") + typeid(T).name());
      return;
    }
    // Deliver to a snapshot, so a listener that (un)registers while handling cannot disturb it.
    std::vector<IBaseEventListener*> snapshot = it->second;
    for (IBaseEventListener* l : snapshot) {
      if (auto* typed = dynamic_cast<IEventListener<T>*>(l)) typed->HandleEvent(evt);
    }
  }

  static ListenerMap& RegisteredListeners() {
    static ListenerMap map;
    return map;
  }
};

}  // namespace bg
