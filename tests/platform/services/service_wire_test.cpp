// The game's backend and Graph clients against the local service where it answers as strictly as
// the real services: errors as HTTP 200 when asked, DataVersion and IfChangedFromDataVersion,
// each key's Permission, at most 10 keys an update, only the Graph fields asked for, the page
// origin that may read answers; and its gate, which keeps idle, dripping and huge requests from
// holding up anyone else's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "local_service.h"
#include "platform/services/game_backend.h"
#include "platform/services/social_network.h"

namespace bg {
namespace {

using Kind = OnlineError::Kind;
using nlohmann::json;

class ServiceWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    settings.backendTitleId = "T1";
    settings.backendBaseUrl = settings.graphBaseUrl = service.BaseUrl();
    settings.facebookAppId = "app";
    settings.facebookClientToken = "client";
    settings.requestTimeoutSeconds = 5;
    backend = std::make_unique<PlayFabRestBackend>(settings, &http);
  }

  template <class Pred>
  void PumpUntil(Pred done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) {
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done());
  }
  HttpResponse Raw(HttpRequest r) {
    std::optional<HttpResponse> answer;
    HttpCall call = http.Send(std::move(r), [&](const HttpResponse& a) { answer = a; });
    PumpUntil([&] { return answer.has_value(); });
    return *answer;
  }
  HttpResponse Backend(const std::string& api, const json& body, const std::string& ticket, bool reportAsSuccess) {
    HttpRequest r;
    r.method = "POST";
    r.url = service.BaseUrl() + "/Client/" + api;
    r.body = body.dump();
    r.Header("Content-Type", "application/json");
    if (!ticket.empty()) r.Header("X-Authorization", ticket);
    if (reportAsSuccess) r.Header("X-ReportErrorAsSuccess", "true");
    return Raw(std::move(r));
  }
  BackendSession Login() {
    std::optional<BackendSession> session;
    backend->LoginWithFacebook(service.TokenFor("Dee"), true, [&](const BackendSession& s) { session = s; },
                               [](const OnlineError& e) { FAIL() << e.detail; });
    PumpUntil([&] { return session.has_value(); });
    backend->SetSessionTicket(session->sessionTicket);
    return *session;
  }

  local_service::Service service{{":memory:", 0, "T1", "app", "client", 1, 420, {"http://127.0.0.1:8080"}}};
  HttpClient http{MakePlatformTransport()};
  OnlineSettings settings;
  std::unique_ptr<PlayFabRestBackend> backend;
};

// The backend's own clients ask for errors as HTTP 200, the envelope's code telling them; the
// game's client reads either form as the same error.
TEST_F(ServiceWireTest, ErrorsComeAsHttp200WhenTheClientAsks) {
  const json badToken = {{"TitleId", "T1"}, {"AccessToken", "EAALnot-issued"}, {"CreateAccount", true}};
  for (bool asSuccess : {true, false}) {
    SCOPED_TRACE(asSuccess ? "X-ReportErrorAsSuccess" : "plain");
    HttpResponse r = Backend("LoginWithFacebook", badToken, "", asSuccess);
    EXPECT_EQ(r.status, asSuccess ? 200 : 400);
    json data;
    OnlineError e;
    EXPECT_FALSE(PlayFabRestBackend::ReadEnvelope(r, &data, &e));
    EXPECT_EQ(e.kind, Kind::InvalidToken);
    EXPECT_EQ(e.code, 1013);
  }
  // The game's client sends the header: a wrong title comes back as 200 and still fails.
  settings.backendTitleId = "T2";
  PlayFabRestBackend other(settings, &http);
  std::optional<OnlineError> error;
  other.LoginWithFacebook(service.TokenFor("Dee"), true, [](const BackendSession&) { FAIL(); },
                          [&](const OnlineError& e) { error = e; });
  PumpUntil([&] { return error.has_value(); });
  EXPECT_EQ(error->code, 1004);
  EXPECT_EQ(error->kind, Kind::Rejected);
}

TEST_F(ServiceWireTest, DataVersionRisesAndAnUnchangedReadSendsNoData) {
  const BackendSession session = Login();
  auto update = [&](const std::string& value) {
    std::optional<int64_t> version;
    backend->UpdateUserData({{"PlayerData", value}}, [&](int64_t v) { version = v; },
                            [](const OnlineError& e) { FAIL() << e.detail; });
    PumpUntil([&] { return version.has_value(); });
    return *version;
  };
  auto readSince = [&](int64_t version) {
    std::optional<UserData> answer;
    backend->GetUserDataIfChanged(session.playFabId, version, [&](const UserData& a) { answer = a; },
                                  [](const OnlineError& e) { FAIL() << e.detail; });
    PumpUntil([&] { return answer.has_value(); });
    return *answer;
  };
  EXPECT_EQ(update("{\"coin\":1}"), 1);
  UserData same = readSince(1);
  EXPECT_TRUE(same.unchanged);
  EXPECT_TRUE(same.values.empty());
  EXPECT_EQ(same.dataVersion, 1);
  EXPECT_EQ(update("{\"coin\":2}"), 2);
  UserData newer = readSince(1);
  EXPECT_FALSE(newer.unchanged);
  EXPECT_EQ(newer.dataVersion, 2);
  EXPECT_EQ(newer.values["PlayerData"], "{\"coin\":2}");

  // A version the game cannot hold is refused, not taken.
  for (const char* data : {R"({"Data":{},"DataVersion":-3})", R"({"Data":{},"DataVersion":"2"})"}) {
    UserData answer;
    OnlineError e;
    EXPECT_FALSE(PlayFabRestBackend::ReadUserData(json::parse(data), &answer, &e)) << data;
    EXPECT_EQ(e.kind, Kind::Malformed);
  }
}

TEST_F(ServiceWireTest, PermissionIsKeptPerKeyAndAnUpdateTakesAtMostTenKeys) {
  const std::string ticket = Login().sessionTicket;
  auto update = [&](const json& body) { return json::parse(Backend("UpdateUserData", body, ticket, true).body); };
  EXPECT_EQ(update({{"Data", {{"Shown", "1"}}}, {"Permission", "Public"}})["code"], 200);
  EXPECT_EQ(update({{"Data", {{"Kept", "2"}}}})["code"], 200);
  EXPECT_EQ(update({{"Data", {{"Other", "3"}}}, {"Permission", "Everyone"}})["errorCode"], 1000);
  json data = json::parse(Backend("GetUserData", json::object(), ticket, true).body)["data"]["Data"];
  EXPECT_EQ(data["Shown"]["Permission"], "Public");
  EXPECT_EQ(data["Kept"]["Permission"], "Private");
  EXPECT_FALSE(data.contains("Other"));

  json ten = json::object(), eleven;
  for (int i = 0; i < 10; ++i) ten["k" + std::to_string(i)] = "v";
  eleven = ten;
  eleven["k10"] = "v";
  EXPECT_EQ(update({{"Data", ten}})["code"], 200);
  json refused = update({{"Data", eleven}});
  EXPECT_EQ(refused["errorCode"], 1000);
  EXPECT_EQ(refused["error"], "InvalidParams");

  // A huge upload is refused whole and at once: the keys before it are as they were.
  json huge = json::object();
  for (int i = 0; i < 10000; ++i) huge["h" + std::to_string(i)] = "v";
  EXPECT_EQ(update({{"Data", huge}})["errorCode"], 1000);
  data = json::parse(Backend("GetUserData", json::object(), ticket, true).body)["data"]["Data"];
  EXPECT_FALSE(data.contains("h0"));
  EXPECT_EQ(data.size(), 12u);
}

TEST_F(ServiceWireTest, GraphAnswersOnlyTheFieldsAskedFor) {
  const std::string token = service.TokenFor("Eve Ray");
  auto me = [&](const std::string& query) {
    HttpRequest r;
    r.url = service.BaseUrl() + "/" + settings.graphVersion + "/me?" + query + "access_token=" + token;
    return json::parse(Raw(std::move(r)).body);
  };
  json plain = me("");
  EXPECT_EQ(plain.size(), 2u) << plain;  // id and name when no fields are asked for
  EXPECT_EQ(plain["name"], "Eve Ray");
  json some = me("fields=name&");
  EXPECT_TRUE(some.contains("id"));  // the node's id always comes along
  EXPECT_FALSE(some.contains("email"));
  EXPECT_EQ(me("fields=id,birthday&")["error"]["code"], 100);

  // The game's own query: the picture at the size it asks for.
  GraphSocialNetwork graph(settings, &http);
  std::string profile;
  graph.GetProfile(token, [&](const std::string& p) { profile = p; }, [](const OnlineError& e) { FAIL() << e.detail; });
  PumpUntil([&] { return !profile.empty(); });
  json p = json::parse(profile);
  EXPECT_EQ(p["picture"]["data"]["height"], 675);
  EXPECT_EQ(p["picture"]["data"]["width"], 675);
  EXPECT_TRUE(p.contains("email"));
}

// Only the game's own page may read the answers from a browser, and never the test commands.
TEST_F(ServiceWireTest, OnlyTheGamesPageOriginMayReadAnswers) {
  struct Case {
    const char* origin;
    const char* path;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8080", "/Client/GetUserData", true},
      {"http://evil.example", "/Client/GetUserData", false},
      {"http://127.0.0.1:8081", "/Client/GetUserData", false},
      {"http://127.0.0.1:8080", "/_test/records", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + c.path);
    // The preflight a page's cross-origin request starts with.
    HttpRequest preflight;
    preflight.method = "OPTIONS";
    preflight.url = service.BaseUrl() + c.path;
    preflight.Header("Origin", c.origin);
    preflight.Header("Access-Control-Request-Method", "POST");
    EXPECT_EQ(Raw(std::move(preflight)).status, c.allowed ? 204 : 403);
  }
  // The answer itself carries the origin only for the game's page.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(service.Port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string request = "GET /_test/records HTTP/1.1\r\nHost: x\r\nOrigin: http://127.0.0.1:8080\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
}

// Raw connections to the gate, as misbehaving clients would make them.
class Connection {
 public:
  explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Connection() { ::close(fd_); }
  bool Send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  bool StillOpen() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  // Whatever arrives until the other side closes, or nullopt when it is still open after
  // `seconds`.
  std::optional<std::string> ReadToClose(double seconds) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
    return std::nullopt;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST_F(ServiceWireTest, IdleDrippingAndHugeRequestsHoldUpNoOneElse) {
  std::vector<std::unique_ptr<Connection>> idle, dripping;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(std::make_unique<Connection>(service.Port()));
    if (i % 2) {
      ASSERT_TRUE(idle.back()->Send("GET /device HTTP/1.1\r\n"));  // begun, never finished
    }
  }
  for (int i = 0; i < 64; ++i) {
    dripping.push_back(std::make_unique<Connection>(service.Port()));
    ASSERT_TRUE(dripping.back()->Send("P"));
  }
  // While all of them are held open, a login goes through: none of them holds a worker.
  Login();
  for (auto& c : dripping) c->Send("O");
  Login();
  size_t held = 0;
  for (auto& c : dripping) held += c->StillOpen();
  for (auto& c : idle) held += c->StillOpen();
  EXPECT_EQ(held, dripping.size() + idle.size()) << "the logins were answered while every one was held open";

  // The gate then answers each of them itself once its headers are overdue.
  std::optional<std::string> overdue = dripping.front()->ReadToClose(10);
  ASSERT_TRUE(overdue.has_value()) << "a connection dripping its request is let go";
  EXPECT_NE(overdue->find("408"), std::string::npos) << *overdue;
  EXPECT_TRUE(idle.front()->ReadToClose(10).has_value()) << "an idle connection is let go";

  // Too much is refused before anything reaches the service.
  Connection headers(service.Port());
  headers.Send("GET /device HTTP/1.1\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n");
  EXPECT_NE(headers.ReadToClose(5).value_or("").find("431"), std::string::npos);
  Connection body(service.Port());
  body.Send("POST /Client/UpdateUserData HTTP/1.1\r\nContent-Length: 50000000\r\n\r\n{");
  EXPECT_NE(body.ReadToClose(5).value_or("").find("413"), std::string::npos);
}

}  // namespace
}  // namespace bg
