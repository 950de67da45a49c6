/*
 * Connects a messaging provider's two signals to log lines. Start attaches the handlers before it
 * starts the provider, so nothing raised during the start is missed, and Update polls the provider
 * from then on.
 */
#include "services/firebase_notification_controller.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/core/log_ring.h"

namespace bg {

namespace {
// Process-wide, so a controller made later in the run does not repeat the line.
std::atomic<bool> g_noProviderTold{false};
}

void FirebaseNotificationController::Awake() {
  if (!Instance) Instance = this;
}

void FirebaseNotificationController::OnDestroy() {
  // The handlers capture this, so they must be cut before the component goes away.
  token_.Disconnect();
  message_.Disconnect();
  if (Instance == this) Instance = nullptr;
}

void FirebaseNotificationController::Start() {
  if (Instance != this) return;
  if (!provider) provider = MakePlatformMessagingProvider();
  if (!provider) {
    if (!g_noProviderTold.exchange(true)) Log::Info("push messages: this platform has no messaging service; none will arrive");
    return;
  }
  token_ = provider->TokenReceived.Connect([this](const std::string& t) { OnTokenReceived(t); });
  message_ = provider->MessageReceived.Connect([this](const PushMessage& m) { OnMessageReceived(m); });
  provider->Start();
}

void FirebaseNotificationController::Update() {
  if (provider) provider->Poll();
}

void FirebaseNotificationController::OnTokenReceived(const std::string& token) {
  // Should a later line ever carry it, the crash report's copy of the log still would not.
  LogRing::RememberSecret(token);
  Log::Info("Received Registration Token (not written)");
}

void FirebaseNotificationController::OnMessageReceived(const PushMessage& message) {
  // The sender's text comes from outside; at most 200 bytes of it go into the log.
  Log::Info("Received a new message from: " + message.from.substr(0, 200));
}

}  // namespace bg
