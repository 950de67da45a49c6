#pragma once
// What the game asks of a push-messaging service: it hands out a registration token (the
// address of this installation for messages) and tells about messages that arrive. Both
// notifications reach their listeners on the frame thread, from Poll(). The token is a secret
// of the installation: it is passed on, never logged or shown.
//
// The desktop and the web page without a service worker for messages have no provider
// (MakePlatformMessagingProvider returns nullptr).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/signal.h"

namespace bg {

struct PushMessage {
  std::string from;  // the sender (a topic or the project's sender id)
  std::string messageId;
  std::string title;
  std::string body;
  std::map<std::string, std::string> data;
};

class MessagingProvider {
 public:
  virtual ~MessagingProvider() = default;
  // Asks for a token and starts listening for messages.
  virtual void Start() = 0;
  // Delivers what has arrived (the queued token and messages) on the calling thread.
  void Poll();

  Signal<const std::string& /*token*/> TokenReceived;
  Signal<const PushMessage&> MessageReceived;

 protected:
  // Called from any thread by the provider's own code.
  void Arrived(std::string token);
  void Arrived(PushMessage message);

 private:
  std::mutex mutex_;
  std::vector<std::string> tokens_;
  std::vector<PushMessage> messages_;
};

// nullptr where the platform has no push messages (the desktop, the web build).
std::unique_ptr<MessagingProvider> MakePlatformMessagingProvider();

// A provider driven by hand (tests): what it is told arrives at the next Poll.
class ScriptedMessagingProvider final : public MessagingProvider {
 public:
  void Start() override { started = true; }
  void SendToken(std::string token) { Arrived(std::move(token)); }
  void SendMessage(PushMessage message) { Arrived(std::move(message)); }
  bool started = false;
};

}  // namespace bg
