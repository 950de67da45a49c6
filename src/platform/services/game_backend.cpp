/*
 * Sends login and user data requests as JSON POSTs and turns each answer into either a checked
 * result or an OnlineError. The public methods build a body and hand it to Call, which sends it,
 * passes the answer through ReadEnvelope and gives the inner data object to a lambda that checks
 * the fields of that one request. Login only reports the session ticket; the caller must pass it
 * to SetSessionTicket before the user data requests, which send it as a header.
 */
#include "platform/services/game_backend.h"

#include <climits>
#include <optional>

#include "platform/core/log.h"
#include "platform/storage/json.h"

namespace bg {

using nlohmann::json;

const char* OnlineErrorName(OnlineError::Kind kind) {
  switch (kind) {
    case OnlineError::Kind::Network: return "no connection";
    case OnlineError::Kind::Timeout: return "timed out";
    case OnlineError::Kind::Server: return "server error";
    case OnlineError::Kind::Malformed: return "malformed answer";
    case OnlineError::Kind::InvalidToken: return "invalid login token";
    case OnlineError::Kind::InvalidSession: return "invalid session";
    case OnlineError::Kind::RateLimited: return "rate limited";
    case OnlineError::Kind::Rejected: return "rejected";
  }
  // Reached only by a value outside the listed kinds; without a default case the compiler can warn
  // when a new kind is not handled.
  return "error";
}

namespace {

OnlineError TransportError(const HttpResponse& r) {
  OnlineError e;
  e.kind = r.failure == HttpResponse::Failure::Timeout ? OnlineError::Kind::Timeout : OnlineError::Kind::Network;
  e.detail = std::string(FailureName(r.failure));
  return e;
}

// The listed codes decide the kind whatever the HTTP status; any other code is sorted by status
// alone, so 503 gives Server and 400 gives Rejected.
OnlineError::Kind KindOfBackendCode(int errorCode, int http) {
  switch (errorCode) {
    case 1013: case 1143: case 1153: return OnlineError::Kind::InvalidToken;
    case 1074: case 1100: return OnlineError::Kind::InvalidSession;
    case 1199: case 1287: return OnlineError::Kind::RateLimited;
    default: return http >= 500 ? OnlineError::Kind::Server : OnlineError::Kind::Rejected;
  }
}

}  // namespace

// The settings are copied, but the HTTP client is only pointed to and must outlive this object. A
// null client selects the shared current one.
PlayFabRestBackend::PlayFabRestBackend(const OnlineSettings& settings, HttpClient* http)
    : settings_(settings), http_(http ? http : &HttpClient::Current()) {}

// Checks run from the outside in: transport, JSON, reported error, then the shape of a success. On
// failure only the error is written and data keeps its old value.
bool PlayFabRestBackend::ReadEnvelope(const HttpResponse& response, json* data, OnlineError* error) {
  if (!response.Answered()) {
    *error = TransportError(response);
    return false;
  }
  std::string why;
  auto body = ParseJson(response.body, &why);
  if (!body || !body->is_object()) {
    // A server failure often answers with a page of its own rather than the envelope.
    *error = {response.status >= 500 ? OnlineError::Kind::Server : OnlineError::Kind::Malformed, 0,
              "HTTP " + std::to_string(response.status) + ", body is not a JSON object"};
    return false;
  }
  auto code = JsonInt(*body, "code");
  auto errorCode = JsonInt(*body, "errorCode");
  // Any one of these signs means failure, because the request asks for errors to be reported under
  // a successful HTTP status. An answer with status 200, code 401 and errorCode 1074 is therefore
  // an InvalidSession error.
  if (errorCode || (code && *code != 200) || response.status >= 400) {
    // The code in the envelope outranks the transport status, which may read 200 even for an
    // error.
    int http = code.value_or(response.status);
    error->code = errorCode.value_or(0);
    error->kind = errorCode ? KindOfBackendCode(*errorCode, http)
                            : (http >= 500 ? OnlineError::Kind::Server : OnlineError::Kind::Rejected);
    error->detail = "HTTP " + std::to_string(http) + " " + JsonStringAtMost(*body, "error", 200).value_or("") +
                    " (" + std::to_string(error->code) + ")";
    return false;
  }
  // A success must state its code explicitly: status 200 with a data object but no code is still
  // Malformed.
  if (!code || !body->contains("data") || !(*body)["data"].is_object()) {
    *error = {OnlineError::Kind::Malformed, 0, "envelope without code or data object"};
    return false;
  }
  *data = std::move((*body)["data"]);
  return true;
}

// The ticket is read when the request is built, so a later SetSessionTicket affects only later
// calls.
void PlayFabRestBackend::Call(const std::string& api, const json& body, bool withSession,
                              std::function<void(const json&)> onData, OnError onError) {
  HttpRequest request;
  request.method = "POST";
  request.url = settings_.BackendUrl() + "/Client/" + api;
  request.body = ToJsonText(body);
  request.timeoutSeconds = settings_.requestTimeoutSeconds;
  request.maxResponseBytes = 256 * 1024;
  request.Header("Content-Type", "application/json");
  request.Header("X-PlayFabSDK", "BubbleGroveRest-1.0");
  request.Header("X-ReportErrorAsSuccess", "true");
  if (withSession) request.Header("X-Authorization", ticket_);
  uint64_t id = nextCall_++;
  // The handle is kept under its own number because several calls can be under way at once. The
  // callback uses this object, so it relies on the handle being dropped when calls_ is cleared or
  // destroyed.
  calls_[id] = http_->Send(std::move(request), [this, id, api, onData = std::move(onData),
                                                onError = std::move(onError)](const HttpResponse& r) {
    calls_.erase(id);
    json data;
    OnlineError error;
    if (ReadEnvelope(r, &data, &error)) {
      onData(data);
    } else {
      // Logs the api name and the error, but not the request body, which at login holds the access
      // token.
      Log::Warning("backend " + api + ": " + OnlineErrorName(error.kind) + " (" + error.detail + ")");
      onError(error);
    }
  });
}

void PlayFabRestBackend::LoginWithFacebook(const std::string& accessToken, bool createAccount,
                                           std::function<void(const BackendSession&)> onDone, OnError onError) {
  json body = {{"TitleId", settings_.backendTitleId}, {"AccessToken", accessToken}, {"CreateAccount", createAccount}};
  Call("LoginWithFacebook", body, false,
       [onDone, onError](const json& data) {
         BackendSession s;
         auto ticket = JsonStringAtMost(data, "SessionTicket", 4096);
         auto id = JsonStringAtMost(data, "PlayFabId", 256);
         const json* entity = nullptr;
         // Looked up with contains first, since reading a missing key from a const json object is
         // undefined behaviour. The pointer refers into data and is used only within this
         // callback.
         if (data.contains("EntityToken") && data["EntityToken"].is_object()) entity = &data["EntityToken"];
         // The ticket and player id are required; the entity fields below are optional and stay
         // empty when absent.
         if (!ticket || ticket->empty() || !id || id->empty()) {
           return onError({OnlineError::Kind::Malformed, 0, "login answer without session ticket or player id"});
         }
         s.sessionTicket = *ticket;
         s.playFabId = *id;
         s.newlyCreated = JsonBool(data, "NewlyCreated").value_or(false);
         if (entity) {
           s.entityToken = JsonStringAtMost(*entity, "EntityToken", 4096).value_or("");
           if (entity->contains("Entity") && (*entity)["Entity"].is_object()) {
             s.entityId = JsonStringAtMost((*entity)["Entity"], "Id", 256).value_or("");
             s.entityType = JsonStringAtMost((*entity)["Entity"], "Type", 64).value_or("");
           }
         }
         onDone(s);
       },
       std::move(onError));
}

namespace {

// The data version of an answer: a whole number, 0 when the answer has none.
std::optional<int64_t> DataVersionOf(const json& data) {
  if (!data.contains("DataVersion")) return 0;
  // A version that is present but negative or not a whole number gives no value, which callers
  // report as Malformed; this keeps it apart from a missing one, which counts as 0.
  return JsonWholeIn(data["DataVersion"], 0, INT64_MAX);
}

}  // namespace

// The account is not named in the body, so the session ticket determines whose data changes.
// Keeping within kMaxKeysPerUpdate is up to the caller.
void PlayFabRestBackend::UpdateUserData(const std::map<std::string, std::string>& data,
                                        std::function<void(int64_t)> onDone, OnError onError) {
  // Starts as an object so that an empty map is sent as {} rather than null.
  json values = json::object();
  for (const auto& [k, v] : data) values[k] = v;
  Call("UpdateUserData", {{"Data", values}, {"Permission", "Private"}}, true,
       [onDone, onError](const json& answer) {
         auto version = DataVersionOf(answer);
         if (!version) return onError({OnlineError::Kind::Malformed, 0, "DataVersion is not a whole number"});
         onDone(*version);
       },
       std::move(onError));
}

// On failure out may already hold the version and some values, so callers read into a local and
// pass it on only after success. The unchanged flag is left to them.
bool PlayFabRestBackend::ReadUserData(const json& data, UserData* out, OnlineError* error) {
  auto version = DataVersionOf(data);
  if (!version) {
    *error = {OnlineError::Kind::Malformed, 0, "DataVersion is not a whole number"};
    return false;
  }
  out->dataVersion = *version;
  out->values.clear();
  // A missing Data is valid and leaves the values empty, as when nothing changed since the version
  // asked about.
  if (data.contains("Data")) {
    const json& d = data["Data"];
    if (!d.is_object()) {
      *error = {OnlineError::Kind::Malformed, 0, "Data is not an object"};
      return false;
    }
    for (auto& [key, entry] : d.items()) {
      auto value = entry.is_object() ? JsonStringAtMost(entry, "Value", 300000) : std::nullopt;
      // One bad entry rejects the whole answer, so a caller never mistakes a partial set of keys
      // for the full one.
      if (!value) {
        *error = {OnlineError::Kind::Malformed, 0, "user data entry without text Value"};
        return false;
      }
      out->values[key] = *value;
    }
  }
  return true;
}

void PlayFabRestBackend::GetUserData(const std::string& playFabId, std::function<void(const UserData&)> onDone,
                                     OnError onError) {
  Call("GetUserData", {{"PlayFabId", playFabId}}, true,
       [onDone, onError](const json& data) {
         UserData result;
         OnlineError error;
         if (!ReadUserData(data, &result, &error)) return onError(error);
         onDone(result);
       },
       std::move(onError));
}

// Both conditions must hold for unchanged. With sinceVersion 7, an answer of version 7 without
// values is unchanged, while version 8 without values is a real change to empty data.
void PlayFabRestBackend::GetUserDataIfChanged(const std::string& playFabId, int64_t sinceVersion,
                                              std::function<void(const UserData&)> onDone, OnError onError) {
  Call("GetUserData", {{"PlayFabId", playFabId}, {"IfChangedFromDataVersion", sinceVersion}}, true,
       [sinceVersion, onDone, onError](const json& data) {
         UserData result;
         OnlineError error;
         if (!ReadUserData(data, &result, &error)) return onError(error);
         // Not newer than what the caller holds: the backend sent no data.
         result.unchanged = result.dataVersion <= sinceVersion && result.values.empty();
         onDone(result);
       },
       std::move(onError));
}

}  // namespace bg
