/*
 * Sends requests through a transport and delivers the answers on the thread that calls Poll. The
 * callback given to the transport only files the answer in a mutex-guarded inbox; Poll empties the
 * inbox and runs the callers' callbacks outside the lock. The answer to a cancelled call is still
 * collected, logged and counted off, but its callback is dropped.
 */
#include "platform/net/http.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/core/log.h"

namespace bg {

namespace {

// A steady clock does not jump when the system time is changed, so elapsed times stay right.
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Matches anywhere in the name and ignores case, so "Access_Token" is masked, and so is "postcode"
// because it contains "code".
bool IsSecretName(std::string_view name) {
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::string_view kWords[] = {"token", "ticket", "secret", "code", "key",
                                                "password", "auth", "session", "signature"};
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](std::string_view w) { return n.find(w) != std::string::npos; });
}

HttpClient* g_current = nullptr;

}  // namespace

std::string_view FailureName(HttpResponse::Failure failure) {
  switch (failure) {
    case HttpResponse::Failure::None: return "answered";
    case HttpResponse::Failure::Network: return "no connection";
    case HttpResponse::Failure::Timeout: return "timed out";
    case HttpResponse::Failure::TooLarge: return "answer too large";
  }
  return "failed";
}

std::string RedactUrl(std::string_view url) {
  std::string out;
  // user:password@ in the authority
  size_t scheme = url.find("://");
  size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  // Only an '@' before the first '/', '?' or '#' counts. Taking the last one masks a password that
  // itself contains '@'.
  size_t at = url.substr(0, authorityEnd).rfind('@');
  if (at != std::string_view::npos && at >= authorityStart) {
    out.append(url.substr(0, authorityStart)).append("***@");
    url.remove_prefix(at + 1);
  }
  // Searched afresh, because remove_prefix has shifted the earlier offsets.
  size_t query = url.find_first_of("?#");
  out.append(url.substr(0, query == std::string_view::npos ? url.size() : query));
  if (query == std::string_view::npos) return out;
  // Query and fragment members, name=value separated by & (a fragment carries tokens too).
  size_t i = query;
  // For example "?token=abc&x=1#y" becomes "?token=***&x=1#y".
  while (i < url.size()) {
    char sep = url[i];  // '?', '#' or '&'
    out.push_back(sep);
    ++i;
    size_t end = url.find_first_of("&#", i);
    if (end == std::string_view::npos) end = url.size();
    std::string_view member = url.substr(i, end - i);
    size_t eq = member.find('=');
    if (eq != std::string_view::npos && IsSecretName(member.substr(0, eq))) {
      out.append(member.substr(0, eq + 1)).append("***");
    } else {
      out.append(member);
    }
    i = end;
  }
  return out;
}

void HttpCall::Cancel() {
  if (state_) {
    state_->cancelled = true;
    state_.reset();
  }
}

// Poll empties onAnswer before it runs the callback, so a call is no longer pending inside its own
// callback.
bool HttpCall::Pending() const { return state_ && !state_->cancelled && state_->onAnswer; }

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)), inbox_(std::make_shared<Inbox>()) {}

HttpClient::~HttpClient() {
  {
    // The lock is released before the transport stops; a worker waiting for the mutex could
    // otherwise never finish.
    std::lock_guard lock(inbox_->mutex);
    inbox_->open = false;
    inbox_->answers.clear();
  }
  transport_.reset();  // stops its worker; answers still on the way land in the closed inbox
  if (g_current == this) g_current = nullptr;
}

HttpCall HttpClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> onAnswer) {
  auto call = std::make_shared<detail::HttpCallState>();
  call->id = nextId_++;
  call->onAnswer = std::move(onAnswer);
  std::string what =
      request.method + " " + RedactUrl(request.logUrl.empty() ? request.url : request.logUrl);
  Log::Info("http #" + std::to_string(call->id) + " " + what + " (" +
            std::to_string(request.body.size()) + " bytes)");
  // Counted before Start, so an answer that comes at once cannot be subtracted first.
  ++inFlight_;
  double started = Seconds();
  // A weak pointer, so an answer arriving after the client is gone finds no inbox and is dropped.
  std::weak_ptr<Inbox> inbox = inbox_;
  transport_->Start(request, call, [inbox, call, what, started](HttpResponse response) {
    auto box = inbox.lock();
    if (!box) return;
    std::lock_guard lock(box->mutex);
    if (box->open) box->answers.push_back({call, std::move(response), what, started});
  });
  return HttpCall(std::move(call));
}

size_t HttpClient::Poll() {
  std::deque<Arrived> now;
  {
    // Swapping under the lock keeps it short and lets a callback call Send while new answers
    // arrive.
    std::lock_guard lock(inbox_->mutex);
    now.swap(inbox_->answers);
  }
  size_t delivered = 0;
  for (Arrived& a : now) {
    --inFlight_;
    int ms = static_cast<int>((Seconds() - a.startedAt) * 1000.0);
    std::string line = "http #" + std::to_string(a.call->id) + " " + a.what + " -> ";
    if (a.response.Answered()) {
      line += std::to_string(a.response.status) + " (" + std::to_string(a.response.body.size()) +
              " bytes, " + std::to_string(ms) + " ms)";
    } else {
      line += std::string(FailureName(a.response.failure)) + " after " + std::to_string(ms) + " ms";
      if (!a.response.error.empty()) line += ": " + a.response.error;
    }
    // Checked at each answer's turn, so a callback can still cancel a call later in the same
    // batch.
    if (a.call->cancelled) {
      Log::Debug(line + " [dropped: the caller went away]");
      // Frees whatever the callback captured.
      a.call->onAnswer = nullptr;
      continue;
    }
    if (a.response.Answered()) Log::Info(line); else Log::Warning(line);
    // Taken out first: the callback may send the next request or drop its own call.
    auto onAnswer = std::move(a.call->onAnswer);
    a.call->onAnswer = nullptr;
    if (onAnswer) {
      onAnswer(a.response);
      ++delivered;
    }
  }
  return delivered;
}

size_t HttpClient::InFlight() const { return inFlight_.load(); }

HttpClient& HttpClient::Current() {
  if (g_current) return *g_current;
  static HttpClient fallback(MakePlatformTransport());
  return fallback;
}

// The pointer is borrowed; null brings back the fallback client.
void HttpClient::SetCurrent(HttpClient* client) { g_current = client; }

}  // namespace bg
