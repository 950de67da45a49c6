#pragma once
// The desktop's own store for secrets (the freedesktop Secret Service that GNOME Keyring and
// KWallet provide), where one runs. The credential store keeps its key there rather than in a
// file beside the encrypted one. Items are text secrets found by a name of ours.
//
// Asked only when the game was built with it and a session bus is there, so that a machine
// without one (a server, a test run, the web) never waits for it; any failure reads as
// Unavailable and the caller keeps its own file instead.

#include <string>
#include <string_view>

namespace bg::secret_service {

enum class Result { Found, Missing, Unavailable };

bool Reachable();
Result Lookup(std::string_view item, std::string* secret);
bool Store(std::string_view item, std::string_view label, std::string_view secret);
bool Clear(std::string_view item);

}  // namespace bg::secret_service
