/*
 * Keeps the latest log lines in a fixed array of slots, with secrets replaced before anything is
 * stored. Add redacts a message, flattens it to one line, copies it into the next slot and only
 * then raises the shared count. CopyTo and WriteTo work out from that count which slots to read,
 * and take no lock, so a crash handler can call them. Writers share one mutex and the remembered
 * secrets have another; the two are not held together.
 */
#include "platform/core/log_ring.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The page's crash hook cannot call into a program that died: it keeps its own copy.
EM_JS(void, bg_log_ring_web_add, (const char* line), {
  const ring = Module.bgLogRing || (Module.bgLogRing = []);
  ring.push(UTF8ToString(line));
  if (ring.length > 48) ring.shift();
});
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace bg {

namespace {

struct Slot {
  // Not null-terminated: a full line uses every byte, so readers must go by length.
  char text[LogRing::kLineBytes];
  size_t length;
  long long millis;  // when it was logged, milliseconds since 1970 (UTC)
};

// "@<millis> " into `out` (at least 24 bytes) without allocating: the time a line is written with.
size_t TimePrefix(long long millis, char* out) {
  // Digits come out lowest first and are then copied backwards: 1205 is gathered as 5021 and
  // written as "@1205 ". A 64-bit value has at most 20 digits, so with '@' and the space 22 bytes
  // are enough. A negative time is written as 0.
  char digits[24];
  size_t n = 0;
  unsigned long long v = millis > 0 ? static_cast<unsigned long long>(millis) : 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 20);
  size_t used = 0;
  out[used++] = '@';
  while (n > 0) out[used++] = digits[--n];
  out[used++] = ' ';
  return used;
}

// Written under the mutex; read by the crash handler without it (a line being written while
// the game crashes may come out mixed, never out of bounds).
Slot g_slots[LogRing::kLines];
std::atomic<size_t> g_next{0};  // lines ever stored

std::mutex& SecretsMutex() {
  static std::mutex m;
  return m;
}
// Use only while holding SecretsMutex. RememberSecret keeps the list sorted longest first, and
// RedactSecrets relies on that order.
std::vector<std::string>& Secrets() {
  static std::vector<std::string> secrets;
  return secrets;
}
std::mutex& RingMutex() {
  static std::mutex m;
  return m;
}

// Bounds the work of each stored line, which is searched once for every remembered secret.
constexpr size_t kMaxSecrets = 64;

bool IsValueChar(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != '&' && c != ',' && c != ';' &&
         c != '"' && c != '\'' && c != ')' && c != ']' && c != '}' && c != '>';
}

// Whether the word before a separator names a credential.
bool IsCredentialName(std::string_view word) {
  // Parts match anywhere in the lowercased word, so "Access_Token" counts, and so does a harmless
  // word that happens to contain "key". "code" must be the whole word or a "_code" ending:
  // "user_code" counts, "error_code" does not.
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::string_view kParts[] = {"token", "ticket", "secret", "password", "passwd",
                                                "key", "auth", "signature", "dsn"};
  for (std::string_view part : kParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  // A login code ("code=", "user_code="), not an error code.
  return lower == "code" || (lower.size() > 5 && lower.ends_with("_code") && !lower.ends_with("error_code"));
}

// Edits the string in place in three passes: named members, then bare scheme words in running
// text, then the user part of an address.
void RedactMembers(std::string& s) {
  // name=value, name: value, "name":"value"
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '=' && s[i] != ':') {
      ++i;
      continue;
    }
    // In "ticket":"abcdef" the name ends before its closing quote and the value starts after its
    // opening one, so the quotes survive and the result is "ticket":"***".
    size_t nameEnd = i;
    if (nameEnd > 0 && s[nameEnd - 1] == '"') --nameEnd;
    size_t nameStart = nameEnd;
    while (nameStart > 0 && (std::isalnum(static_cast<unsigned char>(s[nameStart - 1])) ||
                             s[nameStart - 1] == '_' || s[nameStart - 1] == '-')) {
      --nameStart;
    }
    size_t v = i + 1;
    while (v < s.size() && (s[v] == ' ' || s[v] == '"')) ++v;
    size_t vEnd = v;
    while (vEnd < s.size() && IsValueChar(s[vEnd])) ++vEnd;
    // "Authorization: Bearer <token>": the scheme and the word after it.
    const std::string_view word = std::string_view(s).substr(v, vEnd - v);
    if ((word == "Bearer" || word == "Basic" || word == "Sentry" || word == "Token") && vEnd < s.size() &&
        s[vEnd] == ' ') {
      while (vEnd < s.size() && s[vEnd] == ' ') ++vEnd;
      while (vEnd < s.size() && !std::isspace(static_cast<unsigned char>(s[vEnd]))) ++vEnd;
    }
    // "https://" and the like are not members.
    const bool url = s[i] == ':' && vEnd > v && s.compare(v, 2, "//") == 0;
    // Short values (a status, a count) are never credentials.
    if (nameStart < nameEnd && vEnd >= v + 4 && !url &&
        IsCredentialName(std::string_view(s).substr(nameStart, nameEnd - nameStart)) &&
        s.compare(v, vEnd - v, "***") != 0) {
      s.replace(v, vEnd - v, "***");
      // Continues behind the stars, since the string may have changed length and the old vEnd no
      // longer holds.
      i = v + 3;
    } else {
      // Moves one character, not past the value, because a value can hold another member: in
      // next=/a?token=abcdef the first '=' is passed over and the second one hides abcdef.
      ++i;
    }
  }
  // "Bearer <token>", "user:password@host"
  for (std::string_view scheme : {std::string_view("Bearer "), std::string_view("Basic ")}) {
    for (size_t at = s.find(scheme); at != std::string::npos; at = s.find(scheme, at + 1)) {
      size_t v = at + scheme.size(), vEnd = v;
      while (vEnd < s.size() && IsValueChar(s[vEnd])) ++vEnd;
      if (vEnd > v) s.replace(v, vEnd - v, "***");
    }
  }
  for (size_t at = s.find("://"); at != std::string::npos; at = s.find("://", at + 3)) {
    size_t hostStart = at + 3, end = hostStart;
    while (end < s.size() && IsValueChar(s[end]) && s[end] != '/') ++end;
    // The last '@' before the host ends counts, so a password containing '@' is hidden whole:
    // user:p@w@host/x becomes ***@host/x. An '@' from before the "://" is rejected by the range
    // check below.
    size_t userEnd = s.rfind('@', end);
    if (userEnd != std::string::npos && userEnd >= hostStart && userEnd < end) {
      s.replace(hostStart, userEnd - hostStart, "***");
    }
  }
}

// Copies what still fits and drops the rest. Needs used <= size, or the subtraction would wrap;
// since n never exceeds the room left, each call keeps that true for the next.
void AppendAsync(char* out, size_t size, size_t& used, const char* text, size_t length) {
  size_t n = std::min(length, size - used);
  std::memcpy(out + used, text, n);
  used += n;
}

}  // namespace

std::string RedactSecrets(std::string_view line) {
  std::string s(line);
  {
    std::lock_guard lock(SecretsMutex());
    for (const std::string& secret : Secrets()) {
      // The search resumes after the three stars just written.
      for (size_t at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 3)) {
        s.replace(at, secret.size(), "***");
      }
    }
  }
  RedactMembers(s);
  return s;
}

void LogRing::RememberSecret(std::string_view value) {
  // This also keeps empty strings out of the list; the replace loop in RedactSecrets would never
  // end on one, as it would match again after each insertion.
  if (value.size() < 6) return;
  std::lock_guard lock(SecretsMutex());
  auto& secrets = Secrets();
  if (std::find(secrets.begin(), secrets.end(), value) != secrets.end()) return;
  if (secrets.size() >= kMaxSecrets) secrets.erase(secrets.begin());
  secrets.emplace_back(value);
  // Longest first, so that a secret containing another is replaced whole.
  std::stable_sort(secrets.begin(), secrets.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void LogRing::ForgetSecrets() {
  std::lock_guard lock(SecretsMutex());
  Secrets().clear();
}

void LogRing::Add(std::string_view level, std::string_view message) {
  std::string line = "[" + std::string(level) + "] " + RedactSecrets(message);
  // CopyTo ends each entry with a line break, so one inside the message would look like the start
  // of another entry.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Taken after redaction, which locks SecretsMutex on its own, so the ring is held only for the
  // copy.
  std::lock_guard lock(RingMutex());
  // Relaxed is enough here, because g_next changes only under this mutex.
  const size_t index = g_next.load(std::memory_order_relaxed);
  // The count keeps growing and the remainder picks the slot: with 48 slots, line number 50
  // overwrites slot 2.
  Slot& slot = g_slots[index % kLines];
  slot.length = std::min(line.size(), kLineBytes);
  std::memcpy(slot.text, line.data(), slot.length);
  slot.millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  // Stored last, with release, to pair with the acquire in CopyTo and WriteTo: a reader that sees
  // the new count also sees the finished slot.
  g_next.store(index + 1, std::memory_order_release);
#ifdef __EMSCRIPTEN__
  char prefix[24];
  const size_t prefixLength = TimePrefix(slot.millis, prefix);
  bg_log_ring_web_add((std::string(prefix, prefixLength) + std::string(slot.text, slot.length)).c_str());
#endif
}

size_t LogRing::CopyTo(char* out, size_t size) {
  const size_t stored = g_next.load(std::memory_order_acquire);
  // With 50 lines stored this is 2, so the loop reads slots 2 to 47 and then 0 and 1, oldest
  // first.
  const size_t first = stored > kLines ? stored - kLines : 0;
  size_t used = 0;
  for (size_t i = first; i < stored && used < size; ++i) {
    const Slot& slot = g_slots[i % kLines];
    char prefix[24];
    AppendAsync(out, size, used, prefix, TimePrefix(slot.millis, prefix));
    // The length is clamped again because it is read without the lock, and must never lead past
    // the end of text.
    AppendAsync(out, size, used, slot.text, std::min(slot.length, kLineBytes));
    AppendAsync(out, size, used, "\n", 1);
  }
  return used;
}

void LogRing::WriteTo(int fd) {
  const size_t stored = g_next.load(std::memory_order_acquire);
  const size_t first = stored > kLines ? stored - kLines : 0;
  for (size_t i = first; i < stored; ++i) {
    const Slot& slot = g_slots[i % kLines];
    char prefix[24];
    ssize_t ignored = ::write(fd, prefix, TimePrefix(slot.millis, prefix));
    ignored = ::write(fd, slot.text, std::min(slot.length, kLineBytes));
    ignored = ::write(fd, "\n", 1);
    (void)ignored;
  }
}

std::string LogRing::Text() {
  std::lock_guard lock(RingMutex());
  // Room for every slot at full length with its time and line break, so CopyTo cuts nothing.
  // CopyTo takes no lock itself, so calling it with the mutex held cannot deadlock.
  std::string out(kLines * (kLineBytes + 24 + 1), '\0');
  out.resize(CopyTo(out.data(), out.size()));
  return out;
}

void LogRing::Clear() {
  std::lock_guard lock(RingMutex());
  // Resetting the count is enough: readers take their range from it, and Add fills the slots again
  // from 0.
  g_next.store(0, std::memory_order_release);
}

}  // namespace bg
