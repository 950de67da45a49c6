#pragma once
// The named analytics events (and, later, the remote values of the tuning records). The event
// operations send through AnalyticsManager's durable queue to the measurement protocol; without
// an AnalyticsManager they are dropped, as reports never stop the game.

#include <map>
#include <string>
#include <string_view>

#include "level/bubble_types.h"
#include "platform/core/component.h"

namespace bg {

// The named event of a booster applied from stock in a level.
std::string_view BoosterUseEventName(PurchasableBoosterBubbleType type);

class FirebaseManager : public Component {
 public:
  static inline FirebaseManager* Instance = nullptr;

  // The limits of one named event: longer names or values are cut, names that are not
  // [A-Za-z][A-Za-z0-9_]* are left out (logged), parameters past the limit are left out.
  static constexpr size_t kMaxNameLength = 40;
  static constexpr size_t kMaxValueLength = 100;
  static constexpr size_t kMaxParameters = 25;

  void FirebaseSimpleEvent(std::string_view name);
  void FirebaseArgumentEvent(std::string_view eventname, std::string_view name, int value);
  void LogEventWithParameters(std::string_view eventName,
                              const std::map<std::string, std::string>& data);
  void FirebaseLoginEvent();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace bg
