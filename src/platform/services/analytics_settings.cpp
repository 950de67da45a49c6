/*
 * Builds the analytics settings in layers: the struct's defaults, then the content file, then
 * environment variables, with trailing slashes cut last. Readers go through Current, which prefers
 * a pointer given to SetCurrent and otherwise loads once and keeps the result. A layer with
 * nothing usable for a value leaves what the earlier one gave.
 */
#include "platform/services/analytics_settings.h"

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {
const AnalyticsSettings* g_current = nullptr;

// An unset or empty variable leaves the value alone, so the environment can replace a setting but
// not blank it.
void FromEnvironment(const char* name, std::string& value) {
  if (const char* v = std::getenv(name); v && *v) value = v;
}

void TrimSlash(std::string& url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
}
}  // namespace

AnalyticsSettings AnalyticsSettings::Load() {
  AnalyticsSettings s;
  if (auto text = ReadContentText("Settings/Analytics")) {
    std::string error;
    auto json = ParseJson(*text, &error);
    if (!json || !json->is_object()) {
      Log::Error("analytics settings: Settings/Analytics is not a JSON object (" + error +
                 "); using defaults");
    } else {
      auto take = [&](const char* member, std::string& value) {
        if (auto v = JsonStringAtMost(*json, member, 512)) value = *v;
      };
      take("measurementBaseUrl", s.measurementBaseUrl);
      take("measurementId", s.measurementId);
      take("measurementApiSecret", s.measurementApiSecret);
      take("gameAnalyticsBaseUrl", s.gameAnalyticsBaseUrl);
      take("gameAnalyticsGameKey", s.gameAnalyticsGameKey);
      take("gameAnalyticsSecretKey", s.gameAnalyticsSecretKey);
      take("remoteConfigBaseUrl", s.remoteConfigBaseUrl);
      take("installationsBaseUrl", s.installationsBaseUrl);
      take("firebaseProjectId", s.firebaseProjectId);
      take("firebaseApiKey", s.firebaseApiKey);
      take("firebaseAppId", s.firebaseAppId);
      // Both bounds are included: 1 and 120 are taken, while 0 or 500 leaves the 15 second
      // default.
      if (auto t = JsonNumber(*json, "requestTimeoutSeconds"); t && *t >= 1 && *t <= 120) {
        s.requestTimeoutSeconds = *t;
      }
    }
  }
  FromEnvironment("BG_MEASUREMENT_URL", s.measurementBaseUrl);
  FromEnvironment("BG_MEASUREMENT_ID", s.measurementId);
  FromEnvironment("BG_MEASUREMENT_API_SECRET", s.measurementApiSecret);
  FromEnvironment("BG_GAMEANALYTICS_URL", s.gameAnalyticsBaseUrl);
  FromEnvironment("BG_GAMEANALYTICS_GAME_KEY", s.gameAnalyticsGameKey);
  FromEnvironment("BG_GAMEANALYTICS_SECRET_KEY", s.gameAnalyticsSecretKey);
  FromEnvironment("BG_REMOTE_CONFIG_URL", s.remoteConfigBaseUrl);
  FromEnvironment("BG_FIREBASE_INSTALLATIONS_URL", s.installationsBaseUrl);
  FromEnvironment("BG_FIREBASE_PROJECT_ID", s.firebaseProjectId);
  FromEnvironment("BG_FIREBASE_API_KEY", s.firebaseApiKey);
  FromEnvironment("BG_FIREBASE_APP_ID", s.firebaseAppId);
  // Trimmed only after both sources are read; the report senders append paths that begin with a
  // slash, so a base ending in one would double it.
  TrimSlash(s.remoteConfigBaseUrl);
  TrimSlash(s.installationsBaseUrl);
  TrimSlash(s.measurementBaseUrl);
  TrimSlash(s.gameAnalyticsBaseUrl);
  return s;
}

const AnalyticsSettings& AnalyticsSettings::Current() {
  // Checked on each call, so a replacement takes effect even after the static below was built.
  if (g_current) return *g_current;
  static const AnalyticsSettings loaded = Load();
  return loaded;
}

// Keeps only the pointer: the object must outlive its use here, and null returns Current to the
// loaded settings.
void AnalyticsSettings::SetCurrent(const AnalyticsSettings* settings) { g_current = settings; }

}  // namespace bg
