#pragma once
// The analytics reports of the game. AnalyticsManager sends the progression, design, ad and
// business events to the progression collector; FirebaseManager's event operations send the
// named events. Both go through one durable queue (kept in the preferences file) and leave it
// from the frame thread in batches; a report never blocks or changes the game, and a service
// without its keys keeps its reports for later.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/services/report_uploader.h"
#include "platform/storage/report_queue.h"

namespace bg {

class AnalyticsManager : public Component {
 public:
  static inline AnalyticsManager* Instance = nullptr;

  // Set before the component wakes (tests); otherwise the preferences file's queue.
  std::shared_ptr<ReportQueueStore> queueStore;
  // Set before the component wakes (tests); otherwise AnalyticsSettings::Current().
  const AnalyticsSettings* settings = nullptr;

  // The level events name the level played, as the one who knows it tells (never a stored
  // choice that a Next in the level has left behind). A Start is counted as an attempt.
  void Event_Level_Start(int level);
  void Event_Level_Success(int level);
  void Event_Level_Fail(int level);
  void Event_Complete_Spin();
  void Event_Get_Chest_Reward(int level);
  void Event_Purchase_Bubble();
  void Event_Purchase_Bubble_Via_Ad();
  void Event_Purchase_Life();
  void Event_Rating_Yes_Clicked();
  void Event_Rating_No_Clicked();
  void Event_Complete_InterstitialAd(std::string_view adSdkName, std::string_view adPlacement);
  void Event_Fail_To_Load_InterstitialAd(std::string_view adSdkName, std::string_view adPlacement);
  void Event_Complete_VideoAd(std::string_view adSdkName, std::string_view adPlacement);
  void Event_Fail_To_Load_VideoAd(std::string_view adSdkName, std::string_view adPlacement);
  void Event_Success_IAP_Purchase(std::string_view currency, int amount, std::string_view itemType,
                                  std::string_view itemId, std::string_view cartType);
  void Event_Fail_IAP_Purchase(std::string_view currency, int amount, std::string_view itemType,
                               std::string_view itemId, std::string_view cartType);

  // A named event ({"name":..., "params":{...}, "timestamp_micros":...}) for the measurement
  // protocol: dated when it happened, since it may wait in the queue across runs.
  void QueueNamedEvent(std::string_view name, const nlohmann::json& params);

  ReportQueue* Queue() { return queue_.get(); }
  ReportUploader* Uploader(std::string_view channel);
  const std::string& SessionId() const { return sessionId_; }
  // The named events' session id: the session's start in unix seconds, as the collector's own
  // clients send it (0 between sessions).
  int64_t NamedSessionId() const { return namedSessionId_; }
  // The progression collector's clock minus ours, in seconds, as last told (0 until then).
  int64_t ServerOffset() const { return serverOffset_; }
  // The attempts of each level since its last Complete, kept only for this many levels.
  static constexpr size_t kMaxLevelsWithAttempts = 64;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void StartSession();
  void EndSession();
  void QueueCollectorEvent(nlohmann::json fields);
  void Design(std::string_view eventId, const double* value = nullptr);
  void Progression(std::string_view status, int level);
  void TakeServerOffset();
  // Unix seconds by the collector's clock.
  double CollectorNow() const;
  void Ad(std::string_view action, std::string_view type, std::string_view sdk,
          std::string_view placement);
  void Business(std::string_view currency, int amount, std::string_view itemType,
                std::string_view itemId, std::string cartType);

  std::shared_ptr<ReportQueue> queue_;
  std::unique_ptr<ReportUploader> measurement_;
  std::unique_ptr<ReportUploader> collector_;
  std::string userId_;
  std::string sessionId_;
  int64_t namedSessionId_ = 0;
  double lastEngagementAt_ = 0;  // unix seconds: the session's start or its last named event
  int64_t serverOffset_ = 0;
  GameAnalyticsSender* collectorSender_ = nullptr;
  int sessionNum_ = 0;
  double sessionStartedAt_ = 0;  // unix seconds
  int transactionNum_ = 0;
};

// The named events' id of this installation for the measurement protocol, and the progression
// collector's user id: made once, kept in the preferences.
std::string AnalyticsClientId();
std::string AnalyticsUserId();
std::string NewUuid4();

}  // namespace bg
