/*
 * Builds analytics events as JSON text and puts them in one shared queue under two channel names,
 * each with an uploader that is ticked every frame. Waking loads the kept ids and clock offset,
 * creates the queue and uploaders, then opens a session. Pausing or destroying the component
 * closes the session, and resuming opens another. The public event methods are thin wrappers over
 * a few private builders, which end in QueueCollectorEvent; named events take their own path
 * through QueueNamedEvent. Session id, session number and clock offset are shared state stamped on
 * events as they are queued, so they must be set beforehand.
 */
#include "services/analytics_manager.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>

#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/environment.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

// The system as the progression collector takes it ("linux", "linux 6.8").
const std::string& OsVersion() {
  // Asked for once and then reused, since every collector event carries this string; the returned
  // reference stays valid for the rest of the run.
  static const std::string version = SystemVersion();
  return version;
}

// One generator, seeded on first use, serves the ids and the uploaders' seeds. Drawing from it
// changes its state without a lock, so callers must not overlap on different threads.
std::mt19937_64& Generator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// Keeps the fraction of a second, which the engagement time and the microsecond timestamp of named
// events rely on; whole-second fields cut it off when they cast.
double UnixNow() {
  const DateTime epoch = DateTime::FromUnixSeconds(0);
  return (Clock::Current().UtcNow() - epoch).TotalSeconds();
}

std::string KeptId(std::string_view key, std::string (*make)()) {
  std::string id = Preferences::GetString(key, "");
  // Only an id of our own form is used; anything else is made anew.
  if (id.empty() || id.size() > 64) {
    // Stored as soon as it is made, so later calls and later runs get the same id. A maker's
    // result must be non-empty and at most 64 characters, or a new one would be made on each call.
    id = make();
    Preferences::SetString(key, id);
  }
  return id;
}

// Two numbers from 1 to 2,000,000,000 joined by a dot, at most 21 characters, which fits KeptId's
// limit.
std::string MakeClientId() {
  std::uniform_int_distribution<uint32_t> part(1, 2'000'000'000u);
  return std::to_string(part(Generator())) + "." + std::to_string(part(Generator()));
}

}  // namespace

// The 4 in the format is the UUID version digit. Masking the top 16 bits of b with 0x3fff and
// setting 0x8000 forces the variant bits: 0xffff becomes 0xbfff, so that group starts with 8, 9, a
// or b. The text is 36 characters, and the buffer's 37th byte holds the terminator.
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
  // A second component stays inert: its queue and uploaders remain null, which Update and the
  // queueing methods check for.
  if (Instance && Instance != this) return;
  Instance = this;
  const AnalyticsSettings& s = settings ? *settings : AnalyticsSettings::Current();
  if (!queueStore) queueStore = PreferencesReportQueueStore();
  // Must exist before the uploaders, which are both built on this same queue object.
  queue_ = std::make_shared<ReportQueue>(queueStore);
  userId_ = AnalyticsUserId();
  measurement_ = std::make_unique<ReportUploader>(
      *queue_, std::make_unique<MeasurementSender>(s, AnalyticsClientId()), Generator()());
  auto collectorSender = std::make_unique<GameAnalyticsSender>(s, std::string(SystemName()), OsVersion());
  // A plain pointer taken before ownership moves into the uploader. It is valid only while
  // collector_ lives, so OnDestroy clears it together with collector_.
  collectorSender_ = collectorSender.get();
  collector_ = std::make_unique<ReportUploader>(*queue_, std::move(collectorSender), Generator()());
  // The offset last told, until this run's init answer tells it anew (a century at most).
  const int stored = Preferences::GetInt(PreferenceKeys::AnalyticsServerOffset, 0);
  serverOffset_ = std::abs(static_cast<int64_t>(stored)) <= 100LL * 366 * 86400 ? stored : 0;
  // Comes last because opening a session queues an event at once, and that event needs the queue,
  // the user id and the clock offset.
  StartSession();
}

void AnalyticsManager::OnDestroy() {
  if (Instance != this) return;
  // The closing event needs the queue, so this runs before anything is released. The uploaders
  // then go before the queue they were built on.
  EndSession();
  Instance = nullptr;
  measurement_.reset();
  collector_.reset();
  collectorSender_ = nullptr;
  queue_.reset();  // writes out what is still waiting
}

void AnalyticsManager::Update() {
  if (measurement_) measurement_->Tick();
  if (collector_) collector_->Tick();
  TakeServerOffset();
}

void AnalyticsManager::TakeServerOffset() {
  if (!collectorSender_) return;
  auto offset = collectorSender_->ServerOffset();
  // Polled every frame, so the preference is written only when the offset really changes.
  if (!offset || *offset == serverOffset_) return;
  serverOffset_ = *offset;
  Preferences::SetInt(PreferenceKeys::AnalyticsServerOffset, static_cast<int>(serverOffset_));
}

double AnalyticsManager::CollectorNow() const { return UnixNow() + static_cast<double>(serverOffset_); }

void AnalyticsManager::OnApplicationPause(bool paused) {
  if (paused) {
    EndSession();
  } else if (sessionId_.empty()) {
    StartSession();
  }
}

ReportUploader* AnalyticsManager::Uploader(std::string_view channel) {
  // Any other channel name gives null, and so does a known one while its uploader does not exist.
  if (channel == MeasurementSender::kChannel) return measurement_.get();
  if (channel == GameAnalyticsSender::kChannel) return collector_.get();
  return nullptr;
}

void AnalyticsManager::StartSession() {
  // A missing or negative stored number counts as 0, so the first session is number 1. The number
  // is saved before the session's first event is queued.
  sessionNum_ = std::max(0, Preferences::GetInt(PreferenceKeys::AnalyticsSessionNum, 0)) + 1;
  Preferences::SetInt(PreferenceKeys::AnalyticsSessionNum, sessionNum_);
  sessionId_ = NewUuid4();
  sessionStartedAt_ = UnixNow();
  // The start cut to whole seconds: 1000.9 gives 1000.
  namedSessionId_ = static_cast<int64_t>(sessionStartedAt_);
  lastEngagementAt_ = sessionStartedAt_;
  QueueCollectorEvent({{"category", "user"}});
}

void AnalyticsManager::EndSession() {
  // Makes a second call harmless: a pause followed by destruction queues a single session_end.
  if (sessionId_.empty()) return;
  // Both times come from the local clock, so the collector's offset plays no part. A clock set
  // back during the session gives 0, not a negative length.
  const auto length = static_cast<int64_t>(std::max(0.0, UnixNow() - sessionStartedAt_));
  QueueCollectorEvent({{"category", "session_end"}, {"length", length}});
  // Cleared only after the closing event is queued, since that event must still carry the id. The
  // empty id is also what tells OnApplicationPause that a new session is due.
  sessionId_.clear();
  namedSessionId_ = 0;
}

void AnalyticsManager::QueueCollectorEvent(nlohmann::json fields) {
  if (!queue_) return;
  nlohmann::json event = {{"v", 2},
                          {"user_id", userId_},
                          {"client_ts", static_cast<int64_t>(CollectorNow())},
                          {"sdk_version", "rest api v2"},
                          {"os_version", OsVersion()},
                          {"manufacturer", "unknown"},
                          {"device", "desktop"},
                          {"platform", SystemName()},
                          {"session_id", sessionId_},
                          {"session_num", sessionNum_},
                          {"event_uuid", NewUuid4()}};
  // Merged last, so a field given by the caller replaces a common one of the same name.
  event.update(fields);
  queue_->Enqueue(GameAnalyticsSender::kChannel, event.dump());
}

// The params must be a JSON object or null, as keys are added to them below; the caller's own
// value is left unchanged. The timestamp uses the local clock without the collector's offset.
void AnalyticsManager::QueueNamedEvent(std::string_view name, const nlohmann::json& params) {
  if (!queue_) return;
  const double now = UnixNow();
  nlohmann::json event = {{"name", name}, {"params", params},
                          {"timestamp_micros", static_cast<int64_t>(now * 1e6)}};
  if (namedSessionId_ > 0) event["params"]["session_id"] = namedSessionId_;
  // Time since the previous named event, or since the session began. An event 2.5 seconds later
  // reports 2500; one in the same millisecond, or after the clock went back, reports 1. Collector
  // events do not move this mark.
  const double engaged = std::max(0.0, now - lastEngagementAt_);
  event["params"]["engagement_time_msec"] = std::max<int64_t>(1, static_cast<int64_t>(engaged * 1000));
  lastEngagementAt_ = now;
  queue_->Enqueue(MeasurementSender::kChannel, event.dump());
}

// A null value leaves the field out, which keeps "no value" distinct from a value of 0.
void AnalyticsManager::Design(std::string_view eventId, const double* value) {
  nlohmann::json fields = {{"category", "design"}, {"event_id", eventId}};
  if (value) fields["value"] = *value;
  QueueCollectorEvent(std::move(fields));
}

namespace {

// The attempts kept per level ({"Level 3": 2}); entries that are not a count from 1 are left out.
nlohmann::json KeptAttempts() {
  auto json = ParseJson(Preferences::GetString(PreferenceKeys::AnalyticsProgressionAttempts, "{}"));
  nlohmann::json out = nlohmann::json::object();
  // Text that does not parse, or is not an object, gives an empty table, so counting starts
  // afresh.
  if (!json || !json->is_object()) return out;
  for (auto& [key, value] : json->items()) {
    // The type is tested first because reading a non-number as an integer would throw. Once the
    // table is full, further entries are dropped.
    if (value.is_number_integer() && value.get<int64_t>() >= 1 && value.get<int64_t>() <= 1'000'000 &&
        out.size() < AnalyticsManager::kMaxLevelsWithAttempts) {
      out[key] = value;
    }
  }
  return out;
}

}  // namespace

// The event id joins status and level, as in "Start:Level 3". Only Start and Complete change the
// kept attempts; a Fail leaves the count standing, so Start, Fail, Start, Complete reports
// attempt_num 2.
void AnalyticsManager::Progression(std::string_view status, int level) {
  const std::string progression = "Level " + std::to_string(level);
  nlohmann::json fields = {{"category", "progression"}, {"event_id", std::string(status) + ":" + progression}};
  nlohmann::json attempts = KeptAttempts();
  if (status == "Start") {
    // Each start is an attempt, kept at once so that a run that ends in the middle still counts.
    const int64_t n = attempts.value(progression, int64_t{0}) + 1;
    // Removing the level's own entry first means a level already in a full table pushes no other
    // out. For a new level, the first key in the object's sorted order makes room; keys sort as
    // text, so "Level 10" comes before "Level 2".
    attempts.erase(progression);
    if (attempts.size() >= kMaxLevelsWithAttempts) attempts.erase(attempts.begin());
    attempts[progression] = n;
    Preferences::SetString(PreferenceKeys::AnalyticsProgressionAttempts, attempts.dump());
  } else if (status == "Complete") {
    // The attempts it took, this one included; the count starts again after a win.
    fields["attempt_num"] = std::max<int64_t>(1, attempts.value(progression, int64_t{0}));
    attempts.erase(progression);
    Preferences::SetString(PreferenceKeys::AnalyticsProgressionAttempts, attempts.dump());
  }
  QueueCollectorEvent(std::move(fields));
}

void AnalyticsManager::Event_Level_Start(int level) { Progression("Start", level); }

void AnalyticsManager::Ad(std::string_view action, std::string_view type, std::string_view sdk,
                          std::string_view placement) {
  QueueCollectorEvent({{"category", "ads"},
                       {"ad_action", action},
                       {"ad_type", type},
                       {"ad_sdk_name", sdk},
                       {"ad_placement", placement}});
}

// Successful and failed purchases draw on the same running transaction number, which starts at 1
// for each component and is not stored.
void AnalyticsManager::Business(std::string_view currency, int amount, std::string_view itemType,
                                std::string_view itemId, std::string cartType) {
  QueueCollectorEvent({{"category", "business"},
                       {"event_id", std::string(itemType) + ":" + std::string(itemId)},
                       {"amount", amount},
                       {"currency", currency},
                       {"transaction_num", ++transactionNum_},
                       {"cart_type", std::move(cartType)}});
}

void AnalyticsManager::Event_Level_Success(int level) { Progression("Complete", level); }
void AnalyticsManager::Event_Level_Fail(int level) { Progression("Fail", level); }
void AnalyticsManager::Event_Complete_Spin() { Design("Daily Spin Complete"); }
void AnalyticsManager::Event_Get_Chest_Reward(int level) {
  // Design takes a pointer to a double, so the level is widened into a local that outlives the
  // call.
  const double value = level;
  Design("Chest Reward Earned : ", &value);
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
  // Success and failure build otherwise identical events; this prefix in cart_type is what tells
  // them apart.
  Business(currency, amount, itemType, itemId, "Success: " + std::string(cartType));
}
void AnalyticsManager::Event_Fail_IAP_Purchase(std::string_view currency, int amount,
                                               std::string_view itemType, std::string_view itemId,
                                               std::string_view cartType) {
  Business(currency, amount, itemType, itemId, "Fail: " + std::string(cartType));
}

}  // namespace bg
