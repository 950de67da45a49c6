#include "services/analytics_manager.h"

#include <cinttypes>
#include <cstdio>
#include <random>

#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* kPlatform = "webgl";
constexpr const char* kOsVersion = "webgl 1";
#else
constexpr const char* kPlatform = "linux";
constexpr const char* kOsVersion = "linux 6";
#endif

std::mt19937_64& Generator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

double UnixNow() {
  const DateTime epoch = DateTime::FromUnixSeconds(0);
  return (Clock::Current().UtcNow() - epoch).TotalSeconds();
}

std::string KeptId(std::string_view key, std::string (*make)()) {
  std::string id = Preferences::GetString(key, "");
  // Only an id of our own form is used; anything else is made anew.
  if (id.empty() || id.size() > 64) {
    id = make();
    Preferences::SetString(key, id);
  }
  return id;
}

std::string MakeClientId() {
  std::uniform_int_distribution<uint32_t> part(1, 2'000'000'000u);
  return std::to_string(part(Generator())) + "." + std::to_string(part(Generator()));
}

int LevelPlayed() { return Preferences::GetInt(PreferenceKeys::LastSelectedLevel, 1); }

}  // namespace

std::string NewUuid4() {
  const uint64_t a = Generator()();
  const uint64_t b = Generator()();
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                static_cast<unsigned>(a & 0x0fff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)), static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

std::string AnalyticsClientId() { return KeptId(PreferenceKeys::AnalyticsClientId, MakeClientId); }
std::string AnalyticsUserId() { return KeptId(PreferenceKeys::AnalyticsUserId, NewUuid4); }

void AnalyticsManager::Awake() {
  if (Instance && Instance != this) return;
  Instance = this;
  const AnalyticsSettings& s = settings ? *settings : AnalyticsSettings::Current();
  if (!queueStore) {
#ifndef __EMSCRIPTEN__
    if (auto* sqlite = dynamic_cast<SqlitePreferences*>(&Preferences::Store())) {
      queueStore = std::make_shared<SqliteReportQueueStore>(*sqlite);
    }
#endif
    // (The web keeps its preferences in the browser's storage, with no file for the queue.)
    if (!queueStore) queueStore = std::make_shared<MemoryReportQueueStore>();
  }
  queue_ = std::make_shared<ReportQueue>(queueStore);
  userId_ = AnalyticsUserId();
  measurement_ = std::make_unique<ReportUploader>(
      *queue_, std::make_unique<MeasurementSender>(s, AnalyticsClientId()), Generator()());
  collector_ = std::make_unique<ReportUploader>(
      *queue_, std::make_unique<GameAnalyticsSender>(s, kPlatform, kOsVersion), Generator()());
  StartSession();
}

void AnalyticsManager::OnDestroy() {
  if (Instance != this) return;
  EndSession();
  Instance = nullptr;
  measurement_.reset();
  collector_.reset();
  queue_.reset();  // writes out what is still waiting
}

void AnalyticsManager::Update() {
  if (measurement_) measurement_->Tick();
  if (collector_) collector_->Tick();
}

void AnalyticsManager::OnApplicationPause(bool paused) {
  if (paused) {
    EndSession();
  } else if (sessionId_.empty()) {
    StartSession();
  }
}

ReportUploader* AnalyticsManager::Uploader(std::string_view channel) {
  if (channel == MeasurementSender::kChannel) return measurement_.get();
  if (channel == GameAnalyticsSender::kChannel) return collector_.get();
  return nullptr;
}

void AnalyticsManager::StartSession() {
  sessionNum_ = std::max(0, Preferences::GetInt(PreferenceKeys::AnalyticsSessionNum, 0)) + 1;
  Preferences::SetInt(PreferenceKeys::AnalyticsSessionNum, sessionNum_);
  sessionId_ = NewUuid4();
  sessionStartedAt_ = UnixNow();
  QueueCollectorEvent({{"category", "user"}});
}

void AnalyticsManager::EndSession() {
  if (sessionId_.empty()) return;
  const auto length = static_cast<int64_t>(std::max(0.0, UnixNow() - sessionStartedAt_));
  QueueCollectorEvent({{"category", "session_end"}, {"length", length}});
  sessionId_.clear();
}

void AnalyticsManager::QueueCollectorEvent(nlohmann::json fields) {
  if (!queue_) return;
  nlohmann::json event = {{"v", 2},
                          {"user_id", userId_},
                          {"client_ts", static_cast<int64_t>(UnixNow())},
                          {"sdk_version", "rest api v2"},
                          {"os_version", kOsVersion},
                          {"manufacturer", "unknown"},
                          {"device", "desktop"},
                          {"platform", kPlatform},
                          {"session_id", sessionId_},
                          {"session_num", sessionNum_},
                          {"event_uuid", NewUuid4()}};
  event.update(fields);
  queue_->Enqueue(GameAnalyticsSender::kChannel, event.dump());
}

void AnalyticsManager::QueueNamedEvent(std::string_view name, const nlohmann::json& params) {
  if (!queue_) return;
  nlohmann::json event = {{"name", name}, {"params", params}};
  event["params"]["session_id"] = sessionId_;
  event["params"]["engagement_time_msec"] = 1;
  queue_->Enqueue(MeasurementSender::kChannel, event.dump());
}

void AnalyticsManager::Design(std::string_view eventId, const double* value) {
  nlohmann::json fields = {{"category", "design"}, {"event_id", eventId}};
  if (value) fields["value"] = *value;
  QueueCollectorEvent(std::move(fields));
}

void AnalyticsManager::Progression(std::string_view status) {
  nlohmann::json fields = {{"category", "progression"},
                           {"event_id", std::string(status) + ":Level " + std::to_string(LevelPlayed())}};
  if (status == "Complete") fields["attempt_num"] = 1;
  QueueCollectorEvent(std::move(fields));
}

void AnalyticsManager::Ad(std::string_view action, std::string_view type, std::string_view sdk,
                          std::string_view placement) {
  QueueCollectorEvent({{"category", "ads"},
                       {"ad_action", action},
                       {"ad_type", type},
                       {"ad_sdk_name", sdk},
                       {"ad_placement", placement}});
}

void AnalyticsManager::Business(std::string_view currency, int amount, std::string_view itemType,
                                std::string_view itemId, std::string cartType) {
  QueueCollectorEvent({{"category", "business"},
                       {"event_id", std::string(itemType) + ":" + std::string(itemId)},
                       {"amount", amount},
                       {"currency", currency},
                       {"transaction_num", ++transactionNum_},
                       {"cart_type", std::move(cartType)}});
}

void AnalyticsManager::Event_Level_Success() { Progression("Complete"); }
void AnalyticsManager::Event_Level_Fail() { Progression("Fail"); }
void AnalyticsManager::Event_Complete_Spin() { Design("Daily Spin Complete"); }
void AnalyticsManager::Event_Get_Chest_Reward() {
  const double level = LevelPlayed();
  Design("Chest Reward Earned : ", &level);
}
void AnalyticsManager::Event_Purchase_Bubble() { Design("Purchase Bubble Via Coin"); }
void AnalyticsManager::Event_Purchase_Bubble_Via_Ad() { Design("Purchase Bubble via Ad"); }
void AnalyticsManager::Event_Purchase_Life() { Design("Purchase Life Via Coin"); }
void AnalyticsManager::Event_Rating_Yes_Clicked() { Design("Rating Button Clicked"); }
void AnalyticsManager::Event_Rating_No_Clicked() { Design("Rating No Clicked"); }

void AnalyticsManager::Event_Complete_InterstitialAd(std::string_view adSdkName,
                                                     std::string_view adPlacement) {
  Ad("show", "interstitial", adSdkName, adPlacement);
}
void AnalyticsManager::Event_Fail_To_Load_InterstitialAd(std::string_view adSdkName,
                                                         std::string_view adPlacement) {
  Ad("failed_show", "interstitial", adSdkName, adPlacement);
}
void AnalyticsManager::Event_Complete_VideoAd(std::string_view adSdkName,
                                              std::string_view adPlacement) {
  Ad("show", "rewarded_video", adSdkName, adPlacement);
}
// A video that failed to load is a failure, never counted as a video shown.
void AnalyticsManager::Event_Fail_To_Load_VideoAd(std::string_view adSdkName,
                                                  std::string_view adPlacement) {
  Ad("failed_show", "rewarded_video", adSdkName, adPlacement);
}
void AnalyticsManager::Event_Success_IAP_Purchase(std::string_view currency, int amount,
                                                  std::string_view itemType, std::string_view itemId,
                                                  std::string_view cartType) {
  Business(currency, amount, itemType, itemId, "Success: " + std::string(cartType));
}
void AnalyticsManager::Event_Fail_IAP_Purchase(std::string_view currency, int amount,
                                               std::string_view itemType, std::string_view itemId,
                                               std::string_view cartType) {
  Business(currency, amount, itemType, itemId, "Fail: " + std::string(cartType));
}

}  // namespace bg
