#include "platform/services/messaging_provider.h"

namespace bg {

void MessagingProvider::Arrived(std::string token) {
  std::lock_guard lock(mutex_);
  tokens_.push_back(std::move(token));
}

void MessagingProvider::Arrived(PushMessage message) {
  std::lock_guard lock(mutex_);
  // A flood of messages is not kept without bound: the oldest unread ones go.
  if (messages_.size() >= 64) messages_.erase(messages_.begin());
  messages_.push_back(std::move(message));
}

void MessagingProvider::Poll() {
  std::vector<std::string> tokens;
  std::vector<PushMessage> messages;
  {
    std::lock_guard lock(mutex_);
    tokens.swap(tokens_);
    messages.swap(messages_);
  }
  for (const std::string& t : tokens) TokenReceived.Emit(t);
  for (const PushMessage& m : messages) MessageReceived.Emit(m);
}

std::unique_ptr<MessagingProvider> MakePlatformMessagingProvider() { return nullptr; }

}  // namespace bg
