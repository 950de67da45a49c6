// The HTTP layer against the local account service on loopback: answers come only from Poll,
// a dropped call never answers, and every failure kind arrives as one answer.
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "local_service.h"
#include "platform/core/log.h"

namespace bg {
namespace {

using local_service::Fault;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.Start()); }

  // Needs a started service, since the address comes from BaseUrl.
  HttpRequest Post(std::string path, std::string body) {
    HttpRequest r;
    r.method = "POST";
    r.url = service.BaseUrl() + path;
    r.body = std::move(body);
    r.Header("Content-Type", "application/json");
    return r;
  }

  // Polls until the answer arrives (or 10 s pass).
  std::optional<HttpResponse> Await(HttpRequest request) {
    std::optional<HttpResponse> got;
    // The call must be held in a variable: dropping it cancels the request. The callback writes to
    // a local, and the call's end on return keeps it from being used later. If the time runs out
    // the result is empty, which callers check first.
    HttpCall call = client.Send(std::move(request), [&](const HttpResponse& r) { got = r; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < until) {
      client.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  HttpClient client{MakePlatformTransport()};
};

TEST_F(HttpTest, AnswerArrivesOnlyThroughPoll) {
  bool answered = false;
  HttpCall call = client.Send(Post("/Client/GetUserData", "{}"), [&](const HttpResponse& r) {
    answered = true;
    EXPECT_EQ(r.status, 401);
    EXPECT_NE(r.body.find("NotAuthenticated"), std::string::npos);
  });
  // Gives the worker time to receive the answer, so that a callback not yet run means the answer
  // is being held back and not merely late.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(answered);  // arrived on the worker, waits for the frame thread
  // An answer that has arrived but is not delivered still counts as in flight.
  EXPECT_EQ(client.InFlight(), 1u);
  EXPECT_EQ(client.Poll(), 1u);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(call.Pending());
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpTest, CancelledCallNeverAnswers) {
  service.InjectFault(Fault::Slow, 1, 0.3);
  bool answered = false;
  {
    HttpCall call = client.Send(Post("/Client/GetUserData", "{}"), [&](const HttpResponse&) { answered = true; });
  }  // the caller went away
  // Twice the 0.3 s delay, so a late answer would be there for Poll to deliver if the call had not
  // been dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  client.Poll();
  EXPECT_FALSE(answered);
  // The client goes on serving others.
  auto next = Await(Post("/Client/GetUserData", "{}"));
  ASSERT_TRUE(next);
  // The fault was injected for one request, so this one gets the ordinary answer to a caller who
  // is not signed in.
  EXPECT_EQ(next->status, 401);
}

TEST_F(HttpTest, FailuresArriveAsOneAnswerEach) {
  struct Case {
    const char* name;
    Fault fault;
    double timeout;
    size_t limit;
    HttpResponse::Failure expected;
  } cases[] = {
      {"slow beyond the time-out", Fault::Slow, 0.3, 1 << 20, HttpResponse::Failure::Timeout},
      {"connection dropped mid-answer", Fault::Drop, 5, 1 << 20, HttpResponse::Failure::Network},
      {"answer over the limit", Fault::ServerError, 5, 16, HttpResponse::Failure::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slow answer takes 2 s against a time-out of 0.3 s. The other cases allow 5 s, so their
    // own failure comes before any time-out.
    service.InjectFault(c.fault, 1, 2.0);
    HttpRequest r = Post("/Client/GetUserData", "{}");
    r.timeoutSeconds = c.timeout;
    // In the last case 16 bytes are too few for the error answer, and the size failure is reported
    // in place of the server's status, with an empty body.
    r.maxResponseBytes = c.limit;
    auto got = Await(r);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->failure, c.expected);
    EXPECT_TRUE(got->body.empty());
    // Keeps a fault that was not used up from reaching the next case.
    service.ClearFaults();
  }
  HttpRequest nobody;
  nobody.url = "http://127.0.0.1:1/";  // nothing listens there
  auto refused = Await(nobody);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->failure, HttpResponse::Failure::Network);
}

TEST_F(HttpTest, LoggedLinesCarryNoSecrets) {
  std::string lines;
  auto old = Log::SetSink([&](LogLevel, std::string_view l) { lines.append(l).append("\n"); });
  HttpRequest r;
  r.url = service.BaseUrl() + "/v23.0/me?fields=id,name&access_token=EAALsecret1";
  r.Header("X-Authorization", "ticket-secret2");
  r.body = "{\"AccessToken\":\"secret3\"}";
  auto got = Await(r);
  Log::SetSink(old);
  ASSERT_TRUE(got);
  EXPECT_NE(lines.find("/v23.0/me?fields=id,name&access_token=***"), std::string::npos) << lines;
  for (const char* secret : {"secret1", "secret2", "secret3"}) {
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in\n" << lines;
  }
}

TEST(RedactUrl, HidesCredentialValuesOnly) {
  // Values are hidden in the query, the fragment and the user part before the host. A hidden value
  // runs up to the next "&", so "A|B" goes as a whole, while names, other parameters and a bare
  // "flag" stay as they were.
  const std::pair<const char*, const char*> cases[] = {
      {"https://graph.example/me?fields=id,name&access_token=T", "https://graph.example/me?fields=id,name&access_token=***"},
      {"https://x/device/login_status?code=C&access_token=A|B", "https://x/device/login_status?code=***&access_token=***"},
      {"https://u:p@host/path?a=1", "https://***@host/path?a=1"},
      {"https://host/cb#access_token=T&expires_in=5", "https://host/cb#access_token=***&expires_in=5"},
      {"https://host/plain", "https://host/plain"},
      {"https://host/p?flag&api_key=K", "https://host/p?flag&api_key=***"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(RedactUrl(in), out) << in;
}

}  // namespace
}  // namespace bg
