/*
 * Builds the online settings in layers, each written over the one before: the struct's defaults,
 * the content file, the environment, and last a local services address that takes both base
 * addresses. Load() does the layering, then cuts trailing slashes from the Graph address and puts
 * the default back for a version of the wrong form. Current() gives the object set through
 * SetCurrent() or, without one, settings loaded once, so later changes to the file or environment
 * are not seen.
 */
#include "platform/services/online_settings.h"

#include "platform/core/environment.h"
#include "platform/core/log.h"
#include "platform/storage/content.h"
#include "platform/storage/json.h"

namespace bg {

namespace {
// Not owned: the object given to SetCurrent() must outlive its use here. Null makes Current() fall
// back to the loaded settings.
const OnlineSettings* g_current = nullptr;

// An empty value changes nothing, so a variable can replace a setting but not blank it.
void FromEnvironment(const char* name, std::string& value) {
  if (std::string v = EnvironmentValue(name); !v.empty()) value = v;
}

// "v23.0": the version goes into every Graph address, so nothing else is taken.
bool ValidGraphVersion(const std::string& v) {
  const size_t dot = v.find('.');
  auto digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 3 && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // In "v23.0" the dot is at 3, which leaves "23" and "0" to test; "v23.0.1" fails because its
  // last part, "0.1", holds a dot. The test for 'v' also rules out a dot at 0, so dot - 1 cannot
  // wrap.
  return v.size() > 3 && v[0] == 'v' && dot != std::string::npos &&
         digits(std::string_view(v).substr(1, dot - 1)) && digits(std::string_view(v).substr(dot + 1));
}
}  // namespace

std::string OnlineSettings::BackendUrl() const {
  std::string base = backendBaseUrl.empty() ? "https://" + backendTitleId + ".playfabapi.com" : backendBaseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string OnlineSettings::WhatIsMissing() const {
  std::string missing;
  auto need = [&](const std::string& v, const char* name) {
    if (v.empty()) missing += (missing.empty() ? "" : ", ") + std::string(name);
  };
  // The backend address is not asked for, since BackendUrl() can build it from the title id.
  need(backendTitleId, "backend title id");
  need(graphBaseUrl, "Graph address");
  need(facebookAppId, "Facebook app id");
  need(facebookClientToken, "Facebook client token");
  return missing;
}

OnlineSettings OnlineSettings::Load() {
  OnlineSettings s;
  if (auto text = ReadContentText("Settings/OnlineServices")) {
    std::string error;
    auto json = ParseJson(*text, &error);
    if (!json || !json->is_object()) {
      Log::Error("online settings: Settings/OnlineServices is not a JSON object (" + error + "); using defaults");
    } else {
      auto take = [&](const char* member, std::string& value) {
        if (auto v = JsonStringAtMost(*json, member, 512)) value = *v;
      };
      take("backendTitleId", s.backendTitleId);
      take("backendBaseUrl", s.backendBaseUrl);
      take("graphBaseUrl", s.graphBaseUrl);
      take("graphVersion", s.graphVersion);
      take("facebookAppId", s.facebookAppId);
      take("facebookClientToken", s.facebookClientToken);
      // An out-of-range timeout is ignored, not clamped: 0 or 500 leaves the 15 seconds.
      if (auto t = JsonNumber(*json, "requestTimeoutSeconds"); t && *t >= 1 && *t <= 120) {
        s.requestTimeoutSeconds = *t;
      }
    }
  }
  FromEnvironment("BG_BACKEND_TITLE_ID", s.backendTitleId);
  FromEnvironment("BG_BACKEND_URL", s.backendBaseUrl);
  FromEnvironment("BG_GRAPH_URL", s.graphBaseUrl);
  FromEnvironment("BG_GRAPH_VERSION", s.graphVersion);
  FromEnvironment("BG_FACEBOOK_APP_ID", s.facebookAppId);
  FromEnvironment("BG_FACEBOOK_CLIENT_TOKEN", s.facebookClientToken);
  // The page has no environment: the local stand-in it was pointed at serves both (for the
  // checks). Only a loopback address is taken, so a link can never send the login elsewhere.
  if (std::string local = LocalServicesAddress(); !local.empty()) s.backendBaseUrl = s.graphBaseUrl = local;
  while (!s.graphBaseUrl.empty() && s.graphBaseUrl.back() == '/') s.graphBaseUrl.pop_back();
  // Checked after the environment, so that a bad value from either source is caught.
  if (!ValidGraphVersion(s.graphVersion)) {
    Log::Error("online settings: graphVersion \"" + s.graphVersion.substr(0, 40) + "\" is not of the form vNN.N; using " +
               OnlineSettings{}.graphVersion);
    s.graphVersion = OnlineSettings{}.graphVersion;
  }
  return s;
}

const OnlineSettings& OnlineSettings::Current() {
  if (g_current) return *g_current;
  static const OnlineSettings loaded = Load();
  return loaded;
}

void OnlineSettings::SetCurrent(const OnlineSettings* settings) { g_current = settings; }

}  // namespace bg
