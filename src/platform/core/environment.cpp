/*
 * Reads facts from around the running program, choosing the browser or desktop branch at compile
 * time and caching nothing between calls.
 */
#include "platform/core/environment.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <sys/utsname.h>
#endif

namespace bg {

std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  // A null pointer must not reach the std::string constructor.
  return v ? v : "";
}

std::string LocalServicesAddress() {
#ifdef __EMSCRIPTEN__
  char* v = emscripten_run_script_string("(new URLSearchParams(location.search)).get('local_services') || ''");
  const std::string local = v ? v : "";
  const std::string prefix = "http://127.0.0.1:";
  // Searching back from position 0 matches only at the very start; any other text leaves the port
  // empty and ends in "".
  const std::string port = local.rfind(prefix, 0) == 0 ? local.substr(prefix.size()) : "";
  if (!port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos) return local;
#endif
  return "";
}

std::string_view SystemName() {
#ifdef __EMSCRIPTEN__
  return "webgl";
#else
  return "linux";
#endif
}

std::string LinuxVersionFromRelease(std::string_view release) {
  std::string version;
  for (char c : release) {
    // The second dot ends the scan, so "5.15.0" gives "5.15"; "6.-rc1" stops at the dash and loses
    // its trailing dot below, giving "6".
    if (c == '.' && version.find('.') != std::string::npos) break;
    if ((c < '0' || c > '9') && c != '.') break;
    if (c == '.' && version.empty()) break;
    version += c;
  }
  while (!version.empty() && version.back() == '.') version.pop_back();
  return "linux " + (version.empty() ? std::string("0") : version);
}

std::string SystemVersion() {
#ifdef __EMSCRIPTEN__
  return "webgl 1";
#else
  utsname u{};
  // When uname fails, the empty text yields "linux 0".
  return LinuxVersionFromRelease(uname(&u) == 0 ? u.release : "");
#endif
}

}  // namespace bg
