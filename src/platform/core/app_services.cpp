#include "platform/core/app_services.h"

#include <algorithm>
#include <mutex>

#include "platform/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#elif defined(__unix__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
extern char** environ;
#endif

#ifndef BG_VERSION
#define BG_VERSION "dev"
#endif

namespace bg {

namespace {

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, bg_open_url_tab, (const char* url), {
  try {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  } catch (e) { return 0; }
});
// clang-format on
#endif

bool PlatformOpen(const std::string& url) {
#ifdef __EMSCRIPTEN__
  return bg_open_url_tab(url.c_str()) != 0;
#elif defined(__unix__)
  // The opener is started directly: the link is one argument and no shell ever reads it.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  // The opener (and the browser it may start) reads nothing from the game's input and writes
  // nothing into its output, which may be the automation channel; it gets none of the game's
  // other files either.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warning(std::string("cannot start xdg-open: ") + std::strerror(rc));
    return false;
  }
  // Reaped off the frame thread, so the opener never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
#else
  (void)url;
  return false;
#endif
}

std::mutex& OpenerMutex() {
  static std::mutex m;
  return m;
}

AppServices::UrlOpener& Opener() {
  static AppServices::UrlOpener opener;
  return opener;
}

int& FrameRate() {
  static int rate = 60;
  return rate;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char lower, char c) {
           return c == lower || (c >= 'A' && c <= 'Z' && c - 'A' + 'a' == lower);
         });
}

}  // namespace

bool AppServices::IsOpenableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  std::string_view rest;
  if (StartsWith(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWith(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;  // no host
  // Printable ASCII only: no spaces, quotes a URL would escape, or control characters.
  return std::all_of(url.begin(), url.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '`';
  });
}

bool AppServices::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    std::string shown(url.substr(0, 120));
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    Log::Warning("link not opened (only http and https links are): \"" + shown + "\"" +
                 (url.size() > 120 ? "..." : ""));
    return false;
  }
  UrlOpener opener;
  {
    std::lock_guard lock(OpenerMutex());
    opener = Opener();
  }
  const std::string link(url);
  const bool handed = opener ? opener(link) : PlatformOpen(link);
  if (!handed) Log::Warning("link could not be opened: " + link);
  return handed;
}

AppServices::UrlOpener AppServices::SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(OpenerMutex());
  UrlOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

std::string_view AppServices::Version() { return BG_VERSION; }

void AppServices::SetTargetFrameRate(int framesPerSecond) { FrameRate() = std::clamp(framesPerSecond, 1, 240); }

int AppServices::TargetFrameRate() { return FrameRate(); }

}  // namespace bg
