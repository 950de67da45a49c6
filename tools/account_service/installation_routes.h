#pragma once
// The local stand-in of the installations service the remote configuration needs: an
// installation registers with the API key and gets a refresh token and a short-lived auth token;
// the refresh token renews the auth token; the fetch takes only a live auth token. Tokens live
// in memory: after a restart of the service every installation registers again.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace bg::local_service {

class Installations {
 public:
  // The API key and app id from the environment the game reads too (BG_FIREBASE_API_KEY,
  // BG_FIREBASE_APP_ID); when empty any non-empty key or app id is taken. An empty app id is
  // always refused, as the real service does.
  Installations();

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  using Wrap = std::function<Handler(Handler)>;
  void Register(httplib::Server& server, const Wrap& protocol);

  void SetApiKey(std::string key);
  void SetAppId(std::string appId);
  // Why a fetch with these would be refused: {HTTP status, message}, or {0, ""} when it is not.
  std::pair<int, std::string> FetchRefusal(const std::string& authToken, const std::string& apiKey,
                                           const std::string& appId) const;
  // How long an auth token lives, in seconds.
  void SetTokenLifetime(int seconds);
  // True for an auth token issued and not yet run out or expired.
  bool Accepts(const std::string& authToken) const;
  // Every auth token issued so far stops working (refresh tokens still renew them).
  void ExpireAuthTokens();
  // Installations registered (each registration counts).
  int Registrations() const;
  int Renewals() const;

 private:
  void Create(const httplib::Request& req, httplib::Response& res);
  void Generate(const httplib::Request& req, httplib::Response& res);
  std::string Issue(const std::string& fid);

  mutable std::mutex mutex_;
  std::string apiKey_;
  std::string appId_;
  int lifetime_ = 604800;
  std::map<std::string, std::string> refreshOf_;  // fid -> refresh token
  std::map<std::string, double> authUntil_;       // auth token -> unix seconds it runs out
  int registrations_ = 0;
  int renewals_ = 0;
};

}  // namespace bg::local_service
