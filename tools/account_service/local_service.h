#pragma once
// A local stand-in for the game's two outside services, on loopback only: the game backend's
// client API (log in with a social token, user data) and the social network's Graph API
// (profile, picture, the device login with its approval page). It keeps its accounts and data
// in one SQLite file, so a player who logs in, plays and restarts finds the cloud copy again.
//
// For tests it takes commands under /_test/ (make the next requests slow, fail with a server
// error, answer malformed JSON, drop the connection, expire the tokens) and can be driven
// in-process through the same operations.
//
// It answers as strictly as the real services where the game depends on it: errors as HTTP 200
// when the client asks so ("X-ReportErrorAsSuccess"), the user data's DataVersion and
// "IfChangedFromDataVersion", each key's Permission, at most 10 keys an update, only the Graph
// fields asked for, the remote configuration's app id, API key and ETag. Every connection goes
// through a gate with time and size limits of its own (connection_gate.h).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bg::local_service {

class AnalyticsCollectors;
class CrashCollector;
class Installations;

struct Options {
  std::filesystem::path database;  // ":memory:" keeps nothing
  int port = 0;                    // 0: any free port
  // When set, requests must carry these; when empty any non-empty value is taken.
  std::string titleId;
  std::string appId;
  std::string clientToken;
  // Seconds between two polls of a device login, and how long a code lives.
  int pollInterval = 5;
  int codeLifetime = 420;
  // The origins of the game's own web page ("http://127.0.0.1:8080"): only these may read the
  // answers from a browser. Empty: no page may.
  std::vector<std::string> pageOrigins;
};

enum class Fault { Slow, ServerError, Malformed, Drop };

class Service {
 public:
  explicit Service(Options options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own. False (with `error`) when it cannot.
  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

  // The next `count` protocol requests suffer `fault` (Slow waits `seconds` first); with a
  // path, only requests whose path starts with it.
  void InjectFault(Fault fault, int count, double seconds = 0, const std::string& path = "");
  void ClearFaults();
  // Every social token and session ticket issued so far stops working.
  void ExpireTokens();
  // Approves (or declines) the device login shown with `userCode`, as the person at the
  // approval page would, for the social user `name`. False when no such code is waiting.
  bool AnswerDeviceCode(const std::string& userCode, const std::string& name, bool approve);
  // A social token for `name` (made on first use), as if that person had logged in.
  std::string TokenFor(const std::string& name);
  // The "PlayerData" text of the backend account linked to the social user `name`, or empty.
  std::string PlayerDataOf(const std::string& name);
  // Sets the "PlayerData" of `name`'s backend account, creating the account.
  void SetPlayerDataOf(const std::string& name, const std::string& value);
  // Requests answered so far by the protocol endpoints (for tests that count uploads).
  int UpdateCount() const;
  // Protocol requests received at exactly `path` so far (counted as they arrive, before any
  // injected fault holds them).
  int ArrivedCount(const std::string& path) const;
  // The analytics collectors and remote values served beside the accounts.
  AnalyticsCollectors& Analytics();
  // The crash collector's envelope endpoint and the reports it took.
  CrashCollector& Crashes();
  // The installations the remote configuration's fetch needs.
  Installations& InstallationService();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bg::local_service
