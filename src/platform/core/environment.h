#pragma once
// What the game was started with from outside its own files (the environment's variables on the
// desktop, the page's address on the web) and the system it runs on. Game code asks here, never
// the system itself.

#include <string>
#include <string_view>

namespace bg {

// The environment variable `name`; "" when it is unset or empty (a page has none of the game's).
std::string EnvironmentValue(const char* name);

// "http://127.0.0.1:PORT" when the page was opened with "?local_services=http://127.0.0.1:PORT"
// (the local stand-in the checks run the web build against); "" otherwise and on the desktop.
// Only a loopback address with a port is taken, so a link can send nothing anywhere else.
std::string LocalServicesAddress();

// The name of the system the game runs on, as the collectors take it ("linux", "webgl"), and its
// version after the name ("linux 6.8", "webgl 1").
std::string_view SystemName();
std::string SystemVersion();
// The desktop's version from the kernel's release text: its major and minor number
// ("6.8.0-51-generic" -> "linux 6.8"); "linux 0" when it starts with no number.
std::string LinuxVersionFromRelease(std::string_view release);

}  // namespace bg
