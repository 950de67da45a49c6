#include "services/firebase_manager.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/services/social_network.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"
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
  const GameData& data = GameData::Instance();
  boosterPrice = data.boosterPrice;
  spinWheelTimeData = data.spinWheelTimeData;
  chestRewardOpenData = data.chestRewardOpenData;
}

const AnalyticsSettings& FirebaseManager::Settings() const {
  return settings ? *settings : AnalyticsSettings::Current();
}

void FirebaseManager::Start() {
  if (Instance != this) return;
  // Our own client needs only its settings: they stand for the service's dependencies.
  dependencyStatus = Settings().RemoteConfigConfigured() ? DependencyStatus::Available
                                                         : DependencyStatus::UnavailableOther;
  if (dependencyStatus != DependencyStatus::Available) {
    Log::Error("Could not resolve all Firebase dependencies: UnavailableOther");
    return;
  }
  FetchDataAsync();
  isFirebaseInitialized = true;
}

void FirebaseManager::InitializeFirebase() { FetchDataAsync(); }
void FirebaseManager::FatchFireBase() { FetchDataAsync(); }

void FirebaseManager::FetchDataAsync() {
  Log::Info("Fetching data...");
  const AnalyticsSettings& s = Settings();
  std::string installation = Preferences::GetString(PreferenceKeys::RemoteConfigInstallationId, "");
  if (installation.empty() || installation.size() > 64) {
    installation = NewUuid4();
    Preferences::SetString(PreferenceKeys::RemoteConfigInstallationId, installation);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = s.remoteConfigBaseUrl + "/v1/projects/" + UrlEncode(s.firebaseProjectId) +
                "/namespaces/firebase:fetch?key=" + UrlEncode(s.firebaseApiKey);
  request.logUrl = s.remoteConfigBaseUrl + "/v1/projects/***/namespaces/firebase:fetch";
  request.timeoutSeconds = s.requestTimeoutSeconds;
  request.maxResponseBytes = 256 * 1024;
  request.Header("Content-Type", "application/json");
  // Always fetched anew: nothing cached is offered.
  request.Header("If-None-Match", "*");
  request.body = nlohmann::json{{"appInstanceId", installation},
                                {"appId", s.firebaseAppId},
                                {"sdkVersion", "rest 1"},
                                {"languageCode", "en"}}
                     .dump();
  fetch_ = HttpClient::Current().Send(std::move(request),
                                      [this](const HttpResponse& r) { FetchAnswered(r); });
}

void FirebaseManager::FetchAnswered(const HttpResponse& response) {
  LastFetchStatus status = LastFetchStatus::Failure;
  std::map<std::string, std::string> entries;
  if (response.Answered() && response.status == 200) {
    auto json = ParseJson(response.body);
    if (json && json->is_object()) {
      status = LastFetchStatus::Success;
      auto found = json->find("entries");
      if (found != json->end() && found->is_object()) {
        for (auto& [key, value] : found->items()) {
          if (value.is_string() && value.get_ref<const std::string&>().size() <= 16 * 1024) {
            entries[key] = value.get<std::string>();
          }
        }
      }
    }
  } else if (response.Answered() && response.status == 429) {
    status = LastFetchStatus::Throttled;
  }
  Log::Info(status == LastFetchStatus::Success ? "Fetch completed successfully!"
                                               : "Fetch encountered an error.");
  if (status == LastFetchStatus::Throttled) {
    Log::Info("Fetch throttled until " + ToStoredForm(Clock::Current().Now().AddSeconds(60)));
    return;
  }
  if (status != LastFetchStatus::Success) {
    Log::Info("Fetch failed for unknown reason");
    return;
  }
  fetched_ = std::move(entries);
  // Activation: the fetched values replace the active ones.
  active_ = fetched_;
  Log::Info("Remote data loaded and ready (last fetch time " + ToStoredForm(Clock::Current().Now()) +
            ").");
  SetData();
}

void FirebaseManager::Update() {
  GameData* current = GameData::Current();
  if (!applied_ || !current || current == appliedTo_) return;
  current->boosterPrice = boosterPrice;
  current->spinWheelTimeData = spinWheelTimeData;
  current->chestRewardOpenData = chestRewardOpenData;
  appliedTo_ = current;
}

void FirebaseManager::SetData() {
  auto text = [&](const char* key) {
    auto found = active_.find(key);
    const std::string value = found == active_.end() ? "" : found->second;
    Log::Info(value);
    return value;
  };
  GameData& data = GameData::Instance();
  if (auto r = ParseBoosterPrice(text("booster_price"), boosterPrice)) {
    boosterPrice = *r;
    data.boosterPrice = *r;
  }
  if (auto r = ParseSpinWheelTimeData(text("spinwheel_time_Data"), spinWheelTimeData)) {
    spinWheelTimeData = *r;
    data.spinWheelTimeData = *r;
  }
  if (auto r = ParseChestRewardOpenData(text("chestreward_open_data"), chestRewardOpenData)) {
    chestRewardOpenData = *r;
    data.chestRewardOpenData = *r;
  }
  applied_ = true;
  appliedTo_ = GameData::Current();
}

void FirebaseManager::GetJSONData() {
  const BoosterPrice& b = boosterPrice;
  Log::Error(nlohmann::json{{"SuperAimBoosterAmount", b.SuperAimBoosterAmount},
                            {"SuperAimBoosterPrice", b.SuperAimBoosterPrice},
                            {"RainbowBubbleBoosterAmount", b.RainbowBubbleBoosterAmount},
                            {"RainbowBubbleBoosterPrice", b.RainbowBubbleBoosterPrice},
                            {"HorizontalBombBoosterAmount", b.HorizontalBombBoosterAmount},
                            {"HorizontalBombBoosterPrice", b.HorizontalBombBoosterPrice},
                            {"CircleBombBoosterAmount", b.CircleBombBoosterAmount},
                            {"CircleBombBoosterPrice", b.CircleBombBoosterPrice},
                            {"ColorBombBoosterAmount", b.ColorBombBoosterAmount},
                            {"ColorBombBoosterPrice", b.ColorBombBoosterPrice}}
                 .dump());
  Log::Error(nlohmann::json{{"NextSpinTime", spinWheelTimeData.NextSpinTime},
                            {"ReduceSpinwheelTime", spinWheelTimeData.ReduceSpinwheelTime}}
                 .dump());
  Log::Error(nlohmann::json{{"ChestOpenLevelInterval", chestRewardOpenData.ChestOpenLevelInterval}}.dump());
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
