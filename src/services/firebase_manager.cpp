#include "services/firebase_manager.h"

#include <cctype>

#include "platform/core/log.h"
#include "services/analytics_manager.h"
#include "services/event_constant.h"

namespace bg {

namespace {

bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > FirebaseManager::kMaxNameLength) return false;
  if (!std::isalpha(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

void Send(std::string_view name, const nlohmann::json& params) {
  if (!ValidName(name)) {
    Log::Warning("analytics: an event with a name the collector cannot take was left out");
    return;
  }
  if (AnalyticsManager* analytics = AnalyticsManager::Instance) {
    analytics->QueueNamedEvent(name, params);
  } else {
    Log::Debug("analytics: no analytics service; event " + std::string(name) + " dropped");
  }
}

}  // namespace

std::string_view BoosterUseEventName(PurchasableBoosterBubbleType type) {
  switch (type) {
    case PurchasableBoosterBubbleType::SuperAim: return EventConstant::UseAimBooster;
    case PurchasableBoosterBubbleType::RainbowBubble: return EventConstant::UseRainbowBubble;
    case PurchasableBoosterBubbleType::HorizontalBomb: return EventConstant::UseHorizontalBomb;
    case PurchasableBoosterBubbleType::CircleBomb: return EventConstant::UseCircleBomb;
    case PurchasableBoosterBubbleType::ColorBomb: return EventConstant::UseColorBomb;
  }
  return EventConstant::UseCircleBomb;
}

void FirebaseManager::Awake() {
  if (!Instance) Instance = this;
}

void FirebaseManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void FirebaseManager::FirebaseSimpleEvent(std::string_view name) {
  Send(name, nlohmann::json::object());
}

void FirebaseManager::FirebaseArgumentEvent(std::string_view eventname, std::string_view name,
                                            int value) {
  nlohmann::json params = nlohmann::json::object();
  if (ValidName(name)) params[std::string(name)] = value;
  Send(eventname, params);
}

void FirebaseManager::LogEventWithParameters(std::string_view eventName,
                                             const std::map<std::string, std::string>& data) {
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [key, value] : data) {
    if (params.size() >= kMaxParameters - 2) break;  // room for the session's own two
    if (!ValidName(key)) continue;
    params[key] = value.substr(0, kMaxValueLength);
  }
  Send(eventName, params);
}

void FirebaseManager::FirebaseLoginEvent() { Send("login", nlohmann::json::object()); }

}  // namespace bg
