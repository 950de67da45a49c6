#pragma once
// Asynchronous HTTP for the game's outside services. A request is sent from the frame thread and
// its answer comes back on the frame thread, from HttpClient::Poll (the HttpPump subsystem calls
// it once a frame), never from a worker thread and never before Send has returned.
//
//   HttpCall call = HttpClient::Current().Send(request, [this](const HttpResponse& r) {...});
//
// The HttpCall is the caller's claim on the answer: destroying it (with the component that holds
// it) cancels the request, and its callback is then never called. Every request ends in exactly
// one answer otherwise: a status and body, or a failure (no connection, time-out, an answer over
// the size limit).
//
// Requests are logged in one place only (Send and the answer), with the values of tokens,
// tickets, codes and secrets in the address replaced by "***"; headers and bodies are never
// logged.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/world.h"

namespace bg {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The whole request, from the start of the connection to the last byte of the answer.
  double timeoutSeconds = 10.0;
  // An answer body longer than this fails the request with TooLarge.
  size_t maxResponseBytes = 1u << 20;
  // What the log shows instead of the address, for one that carries a key in its path.
  std::string logUrl;

  HttpRequest& Header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

struct HttpResponse {
  enum class Failure { None, Network, Timeout, TooLarge };
  Failure failure = Failure::None;
  int status = 0;  // the HTTP status when failure is None
  std::string body;
  std::string contentType;
  std::string etag;   // the answer's ETag header, as sent (quotes included)
  std::string error;  // what went wrong, for the log (never carries a request's secrets)

  bool Answered() const { return failure == Failure::None; }
};

std::string_view FailureName(HttpResponse::Failure failure);

// The address as it may be logged: the values of query members that carry a credential
// (access_token, code, session tickets, keys, secrets...) and any user:password part become
// "***".
std::string RedactUrl(std::string_view url);

namespace detail {
struct HttpCallState {
  uint64_t id = 0;
  std::atomic<bool> cancelled{false};
  std::function<void(const HttpResponse&)> onAnswer;  // touched on the frame thread only
};
}  // namespace detail

// The caller's claim on one request's answer; destroying it or calling Cancel drops the answer.
class HttpCall {
 public:
  HttpCall() = default;
  explicit HttpCall(std::shared_ptr<detail::HttpCallState> state) : state_(std::move(state)) {}
  HttpCall(HttpCall&&) noexcept = default;
  HttpCall& operator=(HttpCall&& o) noexcept {
    if (this != &o) {
      Cancel();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  HttpCall(const HttpCall&) = delete;
  HttpCall& operator=(const HttpCall&) = delete;
  ~HttpCall() { Cancel(); }

  void Cancel();
  // True from Send until the answer was delivered or the call was cancelled.
  bool Pending() const;

 private:
  std::shared_ptr<detail::HttpCallState> state_;
};

// Moves requests over the wire. Start is called on the frame thread; the transport calls
// `done` exactly once per request, from any thread, unless the request was cancelled first
// (then it may, and the answer is dropped).
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  using Done = std::function<void(HttpResponse)>;
  virtual void Start(const HttpRequest& request, std::shared_ptr<detail::HttpCallState> call,
                     Done done) = 0;
};

// libcurl on the desktop (a worker thread drives every transfer; TLS peers are verified), the
// browser's fetch on the web.
std::unique_ptr<HttpTransport> MakePlatformTransport();

class HttpClient {
 public:
  explicit HttpClient(std::unique_ptr<HttpTransport> transport);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] HttpCall Send(HttpRequest request, std::function<void(const HttpResponse&)> onAnswer);

  // Delivers the answers that have arrived, on the calling (frame) thread. The number delivered.
  size_t Poll();
  // Requests sent whose answer has not been delivered or dropped yet.
  size_t InFlight() const;

  // The process-wide client (the platform transport, made on first use). Not owned; nullptr
  // goes back to the default.
  static HttpClient& Current();
  static void SetCurrent(HttpClient* client);

 private:
  struct Arrived {
    std::shared_ptr<detail::HttpCallState> call;
    HttpResponse response;
    std::string what;  // method and redacted address, for the log
    double startedAt = 0;
  };
  void Arrive(Arrived arrived);

  std::unique_ptr<HttpTransport> transport_;
  // Shared with the transport's callbacks, so that an answer arriving after the client is gone
  // has somewhere harmless to land.
  struct Inbox {
    std::mutex mutex;
    std::deque<Arrived> answers;
    bool open = true;
  };
  std::shared_ptr<Inbox> inbox_;
  uint64_t nextId_ = 1;
  std::atomic<size_t> inFlight_{0};
};

// Delivers HTTP answers once a frame (with the other subsystems). Asked for by whatever
// component sends requests (world.GetSubsystem<HttpPump>()). While answers are awaited, a
// still screen's loop looks for them every tenth of a second.
class HttpPump final : public Subsystem {
 public:
  explicit HttpPump(World&) {}
  void Update(World& world) override {
    HttpClient& client = HttpClient::Current();
    client.Poll();
    if (client.InFlight() > 0) world.WakeAt(world.time.unscaledTime + 0.1);
  }
  int Order() const override { return -100; }
};

}  // namespace bg
