/*
 * Does two jobs: it passes named game events to the analytics manager, and it fetches remote
 * tuning for boosters, the spin wheel and chests. FetchDataAsync starts a chain of HTTP calls,
 * each begun by the answer to the one before: Register or RenewToken when the kept tokens do not
 * serve, then SendFetch, with FetchAnswered at the end of every path. The steps share the id and
 * tokens in installation_. A good answer is saved to the preferences, becomes active_ and goes
 * through SetData into GameData; Update repeats that last step when another GameData takes over.
 */
#include "services/firebase_manager.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <nlohmann/json.hpp>

#include "level/preference_keys.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/services/social_network.h"
#include "platform/storage/credentials.h"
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

// The events of this class all leave through here. A bad name is not repeated in the log. Without
// an analytics manager the event is dropped and not queued, so one sent before the manager exists
// is lost.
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
  // The switch has no default, so that compilers can warn when an enumerator is added without a
  // case. This return serves a value outside the enumerators.
  return EventConstant::UseCircleBomb;
}

void FirebaseManager::Awake() {
  if (!Instance) Instance = this;
  // Copies of the game's own tuning. SetData hands them to the parsers along with the fetched
  // text, and they stay as they are when no fetch succeeds.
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
    // Not configured is how a build without the services runs: nothing went wrong.
    Log::Info("remote configuration: the Firebase services are not configured; the game's own tuning is used");
    return;
  }
  FetchDataAsync();
  isFirebaseInitialized = true;
}

void FirebaseManager::InitializeFirebase() { FetchDataAsync(); }
void FirebaseManager::FatchFireBase() { FetchDataAsync(); }

namespace {

constexpr const char* kSdkVersion = "w:0.1.0";
constexpr size_t kMaxTokenBytes = 4096;

// An answer of only a status, for a step that failed before the fetch could be asked.
HttpResponse AnswerWithStatus(int status) {
  HttpResponse r;
  r.status = status;
  return r;
}

// An ETag the game keeps and sends back in a header: printable, of a sane length.
bool UsableETag(const std::string& etag) {
  if (etag.empty() || etag.size() > FirebaseManager::kMaxETagBytes) return false;
  return std::all_of(etag.begin(), etag.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

double UnixNow() { return (Clock::Current().UtcNow() - DateTime::FromUnixSeconds(0)).TotalSeconds(); }

// An installation id of the service's own form: 22 characters of URL-safe base64, the first
// four bits 0111.
bool ValidFid(const std::string& fid) {
  // Checks the length and the alphabet; the leading bits are set in NewFid. The alphabet matters
  // beyond form, since RenewToken puts the id into the URL path without encoding it.
  if (fid.size() != 22) return false;
  for (char c : fid) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

std::string NewFid() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::random_device random;
  // Each character carries 6 bits, so 22 of them need 132. Sixteen bytes give only 128, and the
  // seventeenth supplies the rest.
  unsigned char bytes[17];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random() & 0xff);
  // Puts the first byte between 0x70 and 0x7f. Its top six bits are then 28 to 31, so a new id
  // starts with c, d, e or f.
  bytes[0] = static_cast<unsigned char>(0x70 | (bytes[0] & 0x0f));
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    // held counts the bits not yet written. After the first byte it is 8: one character takes 6
    // and 2 remain, and the next byte makes that 10. Bits pushed out at the top of the 32 have
    // been written by then.
    while (held >= 6 && out.size() < 22) {
      held -= 6;
      out += kAlphabet[(bits >> held) & 0x3f];
    }
  }
  return out;
}

// "604800s" -> 604800; anything else, or more than thirty days, is not taken.
std::optional<double> ParseLifetime(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // Allows up to eleven digits before the s, which a double holds exactly. 3600s gives 3600, while
  // a bare s, 1.5s, 0s and 2592001s are refused, the last for being one second over thirty days.
  if (text.size() < 2 || text.size() > 12 || text.back() != 's') return std::nullopt;
  double seconds = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    seconds = seconds * 10 + (text[i] - '0');
  }
  if (seconds <= 0 || seconds > 30.0 * 24 * 3600) return std::nullopt;
  return seconds;
}

std::optional<std::string> TokenText(const nlohmann::json& object, const char* member) {
  auto found = object.find(member);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  const std::string& text = found->get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxTokenBytes) return std::nullopt;
  return text;
}

}  // namespace

void FirebaseManager::FetchDataAsync() {
  Log::Info("Fetching data...");
  registeredThisRun_ = false;
  // Starts from nothing, so that values of an earlier call cannot mix with those read now. An id
  // or refresh token that is missing or unreadable then leads to Register.
  installation_ = {};
  installation_.fid = Preferences::GetString(PreferenceKeys::RemoteConfigInstallationId, "");
  if (auto kept = CredentialStore::Current().Get(kInstallationTokensKey)) {
    auto json = ParseJson(*kept);
    if (json && json->is_object()) {
      installation_.refreshToken = TokenText(*json, "refreshToken").value_or("");
      installation_.authToken = TokenText(*json, "authToken").value_or("");
      // Without an expiry the 0 lies long in the past, so a kept refresh token leads to a renewal
      // and not to a new registration.
      installation_.expiresAt = JsonNumber(*json, "expiresAt").value_or(0);
    }
  }
  if (!ValidFid(installation_.fid) || installation_.refreshToken.empty()) return Register();
  // Renewed a minute early, so that it does not run out on the way.
  if (installation_.authToken.empty() || installation_.expiresAt < UnixNow() + 60) return RenewToken();
  SendFetch();
}

void FirebaseManager::Register() {
  const AnalyticsSettings& s = Settings();
  // Set before anything is sent and cleared only by FetchDataAsync. If the fetch after this
  // registration is refused too, SendFetch sees the flag and gives up; otherwise the two could
  // call each other without end.
  registeredThisRun_ = true;
  if (s.firebaseAppId.empty()) {
    // The service files an installation under its app: without one it would be refused.
    Log::Warning("remote config: no app id is set (BG_FIREBASE_APP_ID); this installation is not registered");
    return FetchAnswered(AnswerWithStatus(400));
  }
  // A valid id is used again, so an installation whose tokens were lost or refused keeps its
  // identity. When the service no longer knows the id, RenewToken empties it first and a new one
  // is made here.
  if (!ValidFid(installation_.fid)) installation_.fid = NewFid();
  HttpRequest request;
  request.method = "POST";
  request.url = s.installationsBaseUrl + "/v1/projects/" + UrlEncode(s.firebaseProjectId) + "/installations";
  request.logUrl = s.installationsBaseUrl + "/v1/projects/***/installations";
  request.timeoutSeconds = s.requestTimeoutSeconds;
  request.maxResponseBytes = 64 * 1024;
  request.Header("Content-Type", "application/json");
  request.Header("x-goog-api-key", s.firebaseApiKey);
  request.body = nlohmann::json{{"fid", installation_.fid},
                                {"authVersion", "FIS_v2"},
                                {"appId", s.firebaseAppId},
                                {"sdkVersion", kSdkVersion}}
                     .dump();
  fetch_ = HttpClient::Current().Send(std::move(request), [this](const HttpResponse& r) {
    if (KeepTokens(r, true)) return SendFetch();
    Log::Warning("remote config: this installation could not be registered");
    // KeepTokens can also fail on a 200 whose body does not fit. Handed on as it is, that 200
    // could pass in FetchAnswered for a fetch without entries and replace the kept values, so an
    // answered failure becomes a 500. A call that got no answer is handed on unchanged.
    FetchAnswered(r.Answered() ? AnswerWithStatus(500) : r);
  });
}

void FirebaseManager::RenewToken() {
  const AnalyticsSettings& s = Settings();
  HttpRequest request;
  request.method = "POST";
  request.url = s.installationsBaseUrl + "/v1/projects/" + UrlEncode(s.firebaseProjectId) + "/installations/" +
                installation_.fid + "/authTokens:generate";
  request.logUrl = s.installationsBaseUrl + "/v1/projects/***/installations/***/authTokens:generate";
  request.timeoutSeconds = s.requestTimeoutSeconds;
  request.maxResponseBytes = 64 * 1024;
  request.Header("Content-Type", "application/json");
  request.Header("x-goog-api-key", s.firebaseApiKey);
  request.Header("Authorization", "FIS_v2 " + installation_.refreshToken);
  request.body = nlohmann::json{{"installation", {{"sdkVersion", kSdkVersion}}}}.dump();
  fetch_ = HttpClient::Current().Send(std::move(request), [this](const HttpResponse& r) {
    if (KeepTokens(r, false)) return SendFetch();
    if (r.Answered() && (r.status == 401 || r.status == 403 || r.status == 404)) {
      // The service no longer knows this installation: a new one is registered.
      Log::Info("remote config: the installation is registered anew");
      // Empties the id as well, so that Register makes a new one. Nothing leads from Register back
      // to this method within the same fetch, so the two cannot alternate.
      installation_ = {};
      return Register();
    }
    FetchAnswered(r.Answered() ? AnswerWithStatus(500) : r);
  });
}

// Reads two shapes of answer: a registration nests the token in authToken beside the id and the
// refresh token, while a renewal is that inner object itself. auth points to whichever applies, so
// the checks on token and lifetime are shared.
bool FirebaseManager::KeepTokens(const HttpResponse& response, bool registration) {
  if (!response.Answered() || response.status != 200) return false;
  auto json = ParseJson(response.body);
  if (!json || !json->is_object()) return false;
  const nlohmann::json* auth = &*json;
  // A copy is filled in and moved into installation_ only after every check has passed, so a bad
  // answer leaves the old id and tokens whole.
  Installation next = installation_;
  if (registration) {
    auto fid = json->find("fid");
    auto refresh = TokenText(*json, "refreshToken");
    auto found = json->find("authToken");
    if (fid == json->end() || !fid->is_string() || !ValidFid(fid->get<std::string>()) || !refresh ||
        found == json->end() || !found->is_object()) {
      return false;
    }
    next.fid = fid->get<std::string>();
    next.refreshToken = *refresh;
    auth = &*found;
  }
  auto token = TokenText(*auth, "token");
  auto lifetime = auth->contains("expiresIn") ? ParseLifetime((*auth)["expiresIn"]) : std::nullopt;
  if (!token || !lifetime) return false;
  next.authToken = *token;
  // Stored as a moment and not a duration, so that it keeps its meaning across runs. Received at
  // 1000 with 604800s it is 605800, and FetchDataAsync renews the token once the clock is past
  // 605740.
  next.expiresAt = UnixNow() + *lifetime;
  installation_ = std::move(next);
  Preferences::SetString(PreferenceKeys::RemoteConfigInstallationId, installation_.fid);
  const std::string kept = nlohmann::json{{"refreshToken", installation_.refreshToken},
                                          {"authToken", installation_.authToken},
                                          {"expiresAt", installation_.expiresAt}}
                               .dump();
  if (!CredentialStore::Current().Set(kInstallationTokensKey, kept)) {
    Log::Warning("remote config: the installation's tokens could not be kept; it registers again next time");
  }
  // True even when the tokens could not be stored, because the ones in memory are enough for this
  // run.
  return true;
}

void FirebaseManager::SendFetch() {
  const AnalyticsSettings& s = Settings();
  HttpRequest request;
  request.method = "POST";
  request.url = s.remoteConfigBaseUrl + "/v1/projects/" + UrlEncode(s.firebaseProjectId) +
                "/namespaces/firebase:fetch?key=" + UrlEncode(s.firebaseApiKey);
  request.logUrl = s.remoteConfigBaseUrl + "/v1/projects/***/namespaces/firebase:fetch";
  request.timeoutSeconds = s.requestTimeoutSeconds;
  request.maxResponseBytes = 256 * 1024;
  request.Header("Content-Type", "application/json");
  request.Header("X-Goog-Api-Key", s.firebaseApiKey);
  request.Header("X-Goog-Firebase-Installations-Auth", installation_.authToken);
  // The ETag of the values kept from the last fetch: the service sends them again only when they
  // changed. Without kept values, anything is taken.
  request.Header("If-None-Match", KeptValues() ? Preferences::GetString(PreferenceKeys::RemoteConfigETag, "*") : "*");
  request.body = nlohmann::json{{"appInstanceId", installation_.fid},
                                {"appInstanceIdToken", installation_.authToken},
                                {"appId", s.firebaseAppId},
                                {"sdkVersion", kSdkVersion},
                                {"languageCode", "en"}}
                     .dump();
  fetch_ = HttpClient::Current().Send(std::move(request), [this](const HttpResponse& r) {
    if (r.Answered() && (r.status == 401 || r.status == 403) && !registeredThisRun_) {
      // A token the service refuses: this installation is registered anew, once.
      Log::Info("remote config: the installation's token was refused; it is registered anew");
      installation_.refreshToken.clear();
      installation_.authToken.clear();
      return Register();
    }
    FetchAnswered(r);
  });
}

// Serves two callers: SendFetch asks whether there are values the stored ETag can stand for, and
// FetchAnswered takes them when the service reports no change. Both have to judge alike, or an
// unchanged answer could arrive with no values to go with it.
std::optional<std::map<std::string, std::string>> FirebaseManager::KeptValues() const {
  if (!UsableETag(Preferences::GetString(PreferenceKeys::RemoteConfigETag, ""))) return std::nullopt;
  auto json = ParseJson(Preferences::GetString(PreferenceKeys::RemoteConfigValues, ""));
  if (!json || !json->is_object()) return std::nullopt;
  std::map<std::string, std::string> values;
  for (auto& [key, value] : json->items()) {
    // One value of another type rejects the whole set. A partial set under the same ETag would
    // stay partial for as long as the service answers that nothing changed.
    if (!value.is_string()) return std::nullopt;
    values[key] = value.get<std::string>();
  }
  return values;
}

void FirebaseManager::FetchAnswered(const HttpResponse& response) {
  LastFetchStatus status = LastFetchStatus::Failure;
  std::map<std::string, std::string> entries;
  bool unchanged = false;
  if (response.Answered() && response.status == 304) {
    unchanged = true;
  } else if (response.Answered() && response.status == 200) {
    auto json = ParseJson(response.body);
    if (json && json->is_object()) {
      status = LastFetchStatus::Success;
      // The service can report no change in two ways, a 304 or a 200 with this state. Both lead to
      // the kept values, and the entries of such a 200 are not used.
      unchanged = JsonStringAtMost(*json, "state", 32).value_or("") == "NO_CHANGE";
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
  std::optional<std::map<std::string, std::string>> kept;
  if (unchanged) {
    // Nothing new: the values kept from the fetch that gave this ETag stay the active ones.
    kept = KeptValues();
    // A 200 counted as a success above is taken back here when no kept values can be read, so that
    // an unchanged answer does not replace the active values with an empty set.
    status = kept ? LastFetchStatus::Success : LastFetchStatus::Failure;
    if (kept) entries = std::move(*kept);
  }
  Log::Info(status == LastFetchStatus::Success ? "Fetch completed successfully!"
                                               : "Fetch encountered an error.");
  // The time is only logged; no retry is set up here. On this return and the next one the
  // preferences, active_ and GameData stay as they were.
  if (status == LastFetchStatus::Throttled) {
    Log::Info("Fetch throttled until " + Clock::Current().Now().AddSeconds(60).ToString());
    return;
  }
  if (status != LastFetchStatus::Success) {
    Log::Info("Fetch failed for unknown reason");
    return;
  }
  const DateTime fetchedAt = Clock::Current().UtcNow();
  if (!unchanged) {
    // The values, their ETag and the time go in one write.
    const std::string etag = response.etag;
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : entries) values[key] = value;
    PreferenceBatch batch;
    // Values and ETag are kept or removed as a pair. Without a usable ETag both go, KeptValues
    // then finds nothing, and the next SendFetch asks with * for a full answer.
    if (UsableETag(etag)) {
      batch.SetString(PreferenceKeys::RemoteConfigValues, values.dump())
          .SetString(PreferenceKeys::RemoteConfigETag, etag);
    } else {
      batch.DeleteKey(PreferenceKeys::RemoteConfigValues).DeleteKey(PreferenceKeys::RemoteConfigETag);
    }
    batch.SetString(PreferenceKeys::RemoteConfigLastFetch, fetchedAt.ToString());
    Preferences::Commit(batch);
  } else {
    Preferences::SetString(PreferenceKeys::RemoteConfigLastFetch, fetchedAt.ToString());
  }
  fetched_ = std::move(entries);
  // Activation: the fetched values replace the active ones.
  active_ = fetched_;
  Log::Info(std::string("Remote data loaded and ready (") + (unchanged ? "unchanged, " : "") + "last fetch time " +
            fetchedAt.ToString() + " UTC).");
  SetData();
}

// When the current GameData is not the one last written, it gets the copies held here. Until a
// fetch has succeeded applied_ is false and a GameData keeps its own values; a null current is
// left for a later frame.
void FirebaseManager::Update() {
  GameData* current = GameData::Current();
  if (!applied_ || !current || current == appliedTo_) return;
  current->boosterPrice = boosterPrice;
  current->spinWheelTimeData = spinWheelTimeData;
  current->chestRewardOpenData = chestRewardOpenData;
  appliedTo_ = current;
}

// A key the service did not send reads as empty text. The settings stand alone: when a parser
// returns nothing, the copy here and the one in GameData keep their values. Both are written
// because Update hands the local copy to a later GameData.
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
  // Set even when none of the three texts could be parsed, so from here on Update writes the local
  // copies, whether they were fetched or are the game's own.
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
  // A bad parameter name costs only the parameter: the event still goes out, with an empty object.
  if (ValidName(name)) params[std::string(name)] = value;
  Send(eventname, params);
}

void FirebaseManager::LogEventWithParameters(std::string_view eventName,
                                             const std::map<std::string, std::string>& data) {
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [key, value] : data) {
    // Counts accepted parameters, as bad names are skipped below without being added. The map is
    // sorted by key, so beyond the limit it is the last keys in that order that are left out.
    if (params.size() >= kMaxParameters - 2) break;  // room for the session's own two
    if (!ValidName(key)) continue;
    params[key] = value.substr(0, kMaxValueLength);
  }
  Send(eventName, params);
}

void FirebaseManager::FirebaseLoginEvent() { Send("login", nlohmann::json::object()); }

}  // namespace bg
