// The backend and Graph clients against the local account service: the whole device login and
// account flow, and each failure the game acts on arriving as its own kind.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "local_service.h"
#include "platform/services/game_backend.h"
#include "platform/services/social_network.h"

namespace bg {
namespace {

using local_service::Fault;
using Kind = OnlineError::Kind;

// Runs both clients against one local service through one HttpClient. Requests are answered by
// callback while PumpUntil polls that client, so a test starts a request, pumps until its callback
// has stored something, then checks what was stored.
class OnlineClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service starts before its address is read, and the settings are complete before the
    // clients are built from them.
    ASSERT_TRUE(service.Start());
    settings.backendTitleId = "T1";
    settings.backendBaseUrl = service.BaseUrl();
    settings.graphBaseUrl = service.BaseUrl();
    settings.facebookAppId = "app";
    settings.facebookClientToken = "client";
    // Shorter than the 3.0 given to the slow fault below, which must outlast it to arrive as a
    // time-out.
    settings.requestTimeoutSeconds = 2;
    backend = std::make_unique<PlayFabRestBackend>(settings, &http);
    graph = std::make_unique<GraphSocialNetwork>(settings, &http);
  }

  // Polls until done() holds or ten seconds pass, so an answer that never comes fails the test
  // instead of hanging it. The short sleep keeps the loop from spinning.
  template <class Pred>
  void PumpUntil(Pred done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done());
  }

  // Logs in and waits for either outcome, as both callbacks set `over`. An empty result means the
  // login failed, and the reason goes to `error` when the caller gave one.
  std::optional<BackendSession> Login(const std::string& token, OnlineError* error = nullptr) {
    std::optional<BackendSession> session;
    bool over = false;
    backend->LoginWithFacebook(token, true, [&](const BackendSession& s) { session = s, over = true; },
                               [&](const OnlineError& e) { if (error) *error = e; over = true; });
    PumpUntil([&] { return over; });
    return session;
  }

  // Members are destroyed in reverse order, so the clients go before the HttpClient they point to,
  // and the service goes last.
  local_service::Service service{{":memory:", 0, "T1", "app", "client", 1, 420, {}}};
  HttpClient http{MakePlatformTransport()};
  OnlineSettings settings;
  std::unique_ptr<PlayFabRestBackend> backend;
  std::unique_ptr<GraphSocialNetwork> graph;
};

TEST_F(OnlineClientsTest, DeviceLoginProfileAccountAndData) {
  std::optional<DeviceCode> code;
  graph->RequestDeviceCode([&](const DeviceCode& c) { code = c; }, [](const OnlineError&) { FAIL(); });
  PumpUntil([&] { return code.has_value(); });
  EXPECT_EQ(code->verificationUri, service.BaseUrl() + "/device");
  EXPECT_EQ(code->intervalSeconds, 1);

  auto poll = [&] {
    std::optional<DevicePoll> p;
    graph->PollDeviceLogin(code->code, [&](const DevicePoll& r) { p = r; }, [](const OnlineError&) { FAIL(); });
    PumpUntil([&] { return p.has_value(); });
    return *p;
  };
  // The interval is one second, so after 1.1 seconds the first poll is due. The second follows at
  // once and must be told it came too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(poll().state, DevicePoll::State::Pending);
  EXPECT_EQ(poll().state, DevicePoll::State::TooFast);  // asked again at once
  ASSERT_TRUE(service.AnswerDeviceCode(code->userCode, "Ann Lee", true));
  // Waits out a full interval after the last poll; otherwise the approval could be hidden behind
  // another TooFast.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  DevicePoll approved = poll();
  ASSERT_EQ(approved.state, DevicePoll::State::Approved);

  std::string profile, picture;
  graph->GetProfile(approved.accessToken, [&](const std::string& p) { profile = p; }, [](const OnlineError&) { FAIL(); });
  graph->GetPicture(approved.accessToken, [&](const std::string& p) { picture = p; }, [](const OnlineError&) { FAIL(); });
  // Both requests are under way together and may finish in either order, so the wait is for both
  // strings.
  PumpUntil([&] { return !profile.empty() && !picture.empty(); });
  EXPECT_NE(profile.find("\"name\":\"Ann Lee\""), std::string::npos);
  // A PNG file begins with the byte 0x89 and the letters PNG, which shows the picture arrived as
  // raw bytes.
  EXPECT_EQ(picture.substr(0, 4), "\x89PNG");

  auto first = Login(approved.accessToken);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->newlyCreated);
  EXPECT_EQ(first->entityType, "title_player_account");
  // The user data calls below act for the session this ticket names, so it is set before them.
  backend->SetSessionTicket(first->sessionTicket);
  // -1 stands for no answer yet. A version of 0 would end the wait and then fail the check that
  // follows.
  int64_t stored = -1;
  backend->UpdateUserData({{"PlayerData", "{\"coin\":7}"}}, [&](int64_t v) { stored = v; }, [](const OnlineError&) { FAIL(); });
  PumpUntil([&] { return stored >= 0; });
  EXPECT_GT(stored, 0);
  // The same token must find the account made by the first login, not create another.
  auto again = Login(approved.accessToken);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->newlyCreated);
  EXPECT_EQ(again->playFabId, first->playFabId);
  UserData data;
  backend->GetUserData(again->playFabId, [&](const UserData& d) { data = d; }, [](const OnlineError&) { FAIL(); });
  PumpUntil([&] { return !data.values.empty(); });
  EXPECT_EQ(data.values["PlayerData"], "{\"coin\":7}");
  // Nothing else has written since the update, so the read must report the very version the update
  // returned.
  EXPECT_EQ(data.dataVersion, stored);
}

// A refusal by the user is a normal poll result: it arrives through the success callback as a
// state, and the error callback must stay silent.
TEST_F(OnlineClientsTest, DeclinedDeviceCodeEndsTheLogin) {
  std::optional<DeviceCode> code;
  graph->RequestDeviceCode([&](const DeviceCode& c) { code = c; }, [](const OnlineError&) { FAIL(); });
  PumpUntil([&] { return code.has_value(); });
  ASSERT_TRUE(service.AnswerDeviceCode(code->userCode, "Bo", false));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::optional<DevicePoll> p;
  graph->PollDeviceLogin(code->code, [&](const DevicePoll& r) { p = r; }, [](const OnlineError&) { FAIL(); });
  PumpUntil([&] { return p.has_value(); });
  EXPECT_EQ(p->state, DevicePoll::State::Declined);
}

TEST_F(OnlineClientsTest, EachFailureArrivesAsItsKind) {
  std::string token = service.TokenFor("Cy");
  // Each case arms one fault just before a login and names the error kind that login must report.
  struct Case {
    const char* name;
    std::function<void()> inject;
    Kind expected;
  } cases[] = {
      {"server error", [&] { service.InjectFault(Fault::ServerError, 1); }, Kind::Server},
      {"malformed JSON", [&] { service.InjectFault(Fault::Malformed, 1); }, Kind::Malformed},
      {"dropped connection", [&] { service.InjectFault(Fault::Drop, 1); }, Kind::Network},
      {"slow past the time-out", [&] { service.InjectFault(Fault::Slow, 1, 3.0); }, Kind::Timeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    OnlineError e;
    EXPECT_FALSE(Login(token, &e));
    EXPECT_EQ(e.kind, c.expected) << e.detail;
    // Clears whatever is left of the fault, so it cannot spill into the next case or the good
    // login after the loop.
    service.ClearFaults();
  }
  // This login must come before the tokens expire: it shows the client works again after the
  // faults, and supplies the ticket that is then expired.
  auto session = Login(token);
  ASSERT_TRUE(session);
  backend->SetSessionTicket(session->sessionTicket);
  // Expiry hits both credentials, but they are reported apart: a stale access token is
  // InvalidToken from either client, a stale session ticket InvalidSession.
  service.ExpireTokens();
  OnlineError loginError, dataError, graphError;
  EXPECT_FALSE(Login(token, &loginError));
  EXPECT_EQ(loginError.kind, Kind::InvalidToken);
  EXPECT_EQ(loginError.code, 1013);
  bool over = false;
  backend->UpdateUserData({{"PlayerData", "{}"}}, [](int64_t) { FAIL(); }, [&](const OnlineError& e) { dataError = e, over = true; });
  graph->GetProfile(token, [](const std::string&) { FAIL(); }, [&](const OnlineError& e) { graphError = e; });
  // The two answers may come in either order. The Graph one is recognised by its nonzero code, so
  // the wait depends on that error carrying one.
  PumpUntil([&] { return over && graphError.code != 0; });
  EXPECT_EQ(dataError.kind, Kind::InvalidSession);
  EXPECT_EQ(graphError.kind, Kind::InvalidToken);
}

// Feeds hand-made responses to ReadEnvelope, with no service needed. HTTP 200 alone is not
// success: the envelope's own code can still report an error, and a success without a data object
// is malformed. Two cases share code 400 and differ by errorCode, 1287 being a rate limit and 1001
// a plain rejection. The 502 with an HTML body counts as a server error although it is not JSON.
TEST(BackendEnvelope, RefusesAnswersOfTheWrongShape) {
  struct Case {
    int status;
    const char* body;
    Kind expected;
  } cases[] = {
      {200, "[1,2]", Kind::Malformed},
      {200, "{\"code\":200,\"status\":\"OK\"}", Kind::Malformed},
      {200, "{\"code\":200,\"data\":\"text\"}", Kind::Malformed},
      {200, "{\"code\":429,\"errorCode\":1199,\"error\":\"APIClientRequestRateLimitExceeded\"}", Kind::RateLimited},
      {200, "{\"code\":400,\"errorCode\":1287}", Kind::RateLimited},
      {401, "{\"code\":401,\"errorCode\":1100}", Kind::InvalidSession},
      {502, "<html>Bad gateway</html>", Kind::Server},
      {400, "{\"code\":400,\"errorCode\":1001,\"error\":\"AccountNotFound\"}", Kind::Rejected},
  };
  for (const Case& c : cases) {
    HttpResponse r;
    r.status = c.status;
    r.body = c.body;
    nlohmann::json data;
    OnlineError e;
    EXPECT_FALSE(PlayFabRestBackend::ReadEnvelope(r, &data, &e)) << c.body;
    EXPECT_EQ(e.kind, c.expected) << c.body;
  }
}

}  // namespace
}  // namespace bg
