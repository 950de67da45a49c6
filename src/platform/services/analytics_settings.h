#pragma once
// Where the analytics reports go and the keys they need: the measurement protocol of the named
// events (a web stream's measurement id and API secret) and the progression collector (game key
// and secret key). Read from the content file "Settings/Analytics", then the environment
// (BG_MEASUREMENT_URL, BG_MEASUREMENT_ID, BG_MEASUREMENT_API_SECRET, BG_GAMEANALYTICS_URL,
// BG_GAMEANALYTICS_GAME_KEY, BG_GAMEANALYTICS_SECRET_KEY). No key is ever logged; a collector
// whose keys are missing keeps its reports queued.

#include <string>

namespace bg {

struct AnalyticsSettings {
  std::string measurementBaseUrl = "https://www.google-analytics.com";
  std::string measurementId;
  std::string measurementApiSecret;
  std::string gameAnalyticsBaseUrl = "https://api.gameanalytics.com";
  std::string gameAnalyticsGameKey;
  std::string gameAnalyticsSecretKey;
  // The remote configuration's fetch (BG_REMOTE_CONFIG_URL, BG_FIREBASE_PROJECT_ID,
  // BG_FIREBASE_API_KEY, BG_FIREBASE_APP_ID) and the registration of this installation it needs
  // first (BG_FIREBASE_INSTALLATIONS_URL).
  std::string remoteConfigBaseUrl = "https://firebaseremoteconfig.googleapis.com";
  std::string installationsBaseUrl = "https://firebaseinstallations.googleapis.com";
  std::string firebaseProjectId;
  std::string firebaseApiKey;
  std::string firebaseAppId;
  double requestTimeoutSeconds = 15.0;

  bool RemoteConfigConfigured() const { return !firebaseProjectId.empty() && !firebaseApiKey.empty(); }

  bool MeasurementConfigured() const { return !measurementId.empty() && !measurementApiSecret.empty(); }
  bool GameAnalyticsConfigured() const {
    return !gameAnalyticsGameKey.empty() && !gameAnalyticsSecretKey.empty();
  }

  static AnalyticsSettings Load();
  static const AnalyticsSettings& Current();
  static void SetCurrent(const AnalyticsSettings* settings);
};

}  // namespace bg
