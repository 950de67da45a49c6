#pragma once
// Why a request to an outside service did not give what was asked, in the kinds the game acts
// on. `detail` is for the log and never carries a request's secrets.

#include <string>

namespace bg {

struct OnlineError {
  enum class Kind {
    Network,         // no connection, dropped, or the answer was over the size limit
    Timeout,         // no answer in time
    Server,          // the service failed (5xx)
    Malformed,       // an answer that is not what the protocol says (not JSON, members missing)
    InvalidToken,    // the social login token is invalid or expired
    InvalidSession,  // the backend session ticket is invalid or expired
    RateLimited,     // asked too often: try again later
    Rejected         // any other refusal (bad parameters, unknown title, no account)
  };
  Kind kind = Kind::Network;
  int code = 0;  // the service's own error code, when it gave one
  std::string detail;
};

const char* OnlineErrorName(OnlineError::Kind kind);

}  // namespace bg
