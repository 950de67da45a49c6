#pragma once
// Where the online accounts live: the game backend's title id and address, the social
// network's Graph address and version, the app id and client token. Read from the content file
// "Settings/OnlineServices" and overridden by the environment (BG_BACKEND_TITLE_ID,
// BG_BACKEND_URL, BG_GRAPH_URL, BG_GRAPH_VERSION, BG_FACEBOOK_APP_ID,
// BG_FACEBOOK_CLIENT_TOKEN), so that the same build talks to the local service or the real ones.
// An empty backend address means the real one, "https://{TitleId}.playfabapi.com".

#include <string>

namespace bg {

struct OnlineSettings {
  std::string backendTitleId;
  std::string backendBaseUrl;
  std::string graphBaseUrl = "https://graph.facebook.com";
  std::string graphVersion = "v23.0";  // "vNN.N"; see the README for moving it
  std::string facebookAppId;
  std::string facebookClientToken;  // never logged
  double requestTimeoutSeconds = 15.0;

  // The backend address to send requests to (the real one built from the title id when none is
  // set).
  std::string BackendUrl() const;
  // Missing values, as one line for the log and the failed view ("" when complete).
  std::string WhatIsMissing() const;

  // The content file, then the environment. A broken file is logged and the defaults stay.
  static OnlineSettings Load();
  // The settings the game uses (loaded on first use); tests replace them.
  static const OnlineSettings& Current();
  static void SetCurrent(const OnlineSettings* settings);
};

}  // namespace bg
