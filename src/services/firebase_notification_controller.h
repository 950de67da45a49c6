#pragma once
// Push messages: listens for the messaging service's registration token and for arriving
// messages, and notes both in the log (the token itself is never written). Messages change
// nothing in the game. Where the platform has no messaging service a log line says so once.

#include <memory>

#include "platform/core/component.h"
#include "platform/core/signal.h"
#include "platform/services/messaging_provider.h"

namespace bg {

class FirebaseNotificationController final : public Component {
 public:
  static inline FirebaseNotificationController* Instance = nullptr;

  // Set before the component starts (tests); otherwise the platform's provider, if any.
  std::unique_ptr<MessagingProvider> provider;

  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const PushMessage& message);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Connection token_;
  Connection message_;
};

}  // namespace bg
