#pragma once
// The named analytics events and the remote values of the three tuning records. The event
// operations send through AnalyticsManager's durable queue to the measurement protocol; without
// an AnalyticsManager they are dropped, as reports never stop the game.
//
// At start the remote values are fetched, activated and copied into the records here and into
// GameData; until then, and after any failure, the records keep what they held (GameData's
// defaults from content). Every failure ends in a log line only. The values of the last fetch
// are kept with their ETag, which the next fetch offers: an answer "not modified" (304, or the
// state NO_CHANGE) activates the kept values again. The installation needs the app id: without
// one nothing is registered.
//
// The fetch carries this installation's auth token. The installation is registered once (its id
// kept in the preferences store, its refresh and auth tokens in the protected credential store,
// never logged), its auth token renewed when it runs out, and registered anew when the service
// no longer knows it.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "level/bubble_types.h"
#include "platform/core/component.h"
#include "platform/net/http.h"
#include "platform/services/analytics_settings.h"
#include "services/game_data.h"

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

  // The fetch's outcome as the game knows it.
  enum class DependencyStatus { Available, UnavailableOther };
  enum class LastFetchStatus { Pending, Success, Failure, Throttled };

  BoosterPrice boosterPrice;
  SpinWheelTimeData spinWheelTimeData;
  ChestRewardOpenData chestRewardOpenData;
  DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
  bool isFirebaseInitialized = false;
  // Set before the component starts (tests); otherwise AnalyticsSettings::Current().
  const AnalyticsSettings* settings = nullptr;

  void FetchDataAsync();
  // Applies the activated values: each of the three keys in order; an empty or bad value leaves
  // its record as it was.
  void SetData();
  void GetJSONData();
  void FatchFireBase();
  void InitializeFirebase();

  // The credential store's entry of the installation's tokens (JSON: refresh token, auth token
  // and when that runs out).
  static constexpr std::string_view kInstallationTokensKey = "remote_config_installation_tokens";

  // The longest ETag kept.
  static constexpr size_t kMaxETagBytes = 256;

  // The activated remote values (key -> JSON text of the record).
  const std::map<std::string, std::string>& ActiveValues() const { return active_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Installation {
    std::string fid;
    std::string refreshToken;
    std::string authToken;
    double expiresAt = 0;  // unix seconds
  };
  void Register();
  void RenewToken();
  void SendFetch();
  // Takes a registration's or renewal's answer; false when it is unusable.
  bool KeepTokens(const HttpResponse& response, bool registration);
  void FetchAnswered(const HttpResponse& response);
  // The values kept from the last fetch that came with an ETag (nullopt: none, or damaged).
  std::optional<std::map<std::string, std::string>> KeptValues() const;
  const AnalyticsSettings& Settings() const;

  HttpCall fetch_;
  Installation installation_;
  bool registeredThisRun_ = false;
  std::map<std::string, std::string> fetched_;
  std::map<std::string, std::string> active_;
  bool applied_ = false;
  const GameData* appliedTo_ = nullptr;  // a later scene's GameData gets the records too
};

}  // namespace bg
