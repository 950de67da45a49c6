#pragma once
// The last log lines, kept in a fixed block of memory so that a crash report can copy them
// without allocating or locking. Lines are redacted as they are stored: the values of
// credential-like members ("access_token=...", "ticket: ...", "Bearer ...") and every value
// remembered as a secret become "***", so a report never carries a secret even when a line
// did.

#include <cstddef>
#include <string>
#include <string_view>

namespace bg {

class LogRing {
 public:
  static constexpr size_t kLines = 48;
  static constexpr size_t kLineBytes = 240;  // longer lines are cut

  // Stores one line (called by Log::Write for every line it writes).
  static void Add(std::string_view level, std::string_view message);
  // Copies the stored lines, oldest first, each as "@<when, ms since 1970 UTC> [level] text\n",
  // into `out` (at most `size` bytes). Async-signal-safe: no allocation, no lock. Returns the bytes copied.
  static size_t CopyTo(char* out, size_t size);
  // Writes the stored lines to a file descriptor; async-signal-safe.
  static void WriteTo(int fd);
  // The stored lines as text (tests, diagnostics).
  static std::string Text();
  static void Clear();

  // A value that must never appear in a stored line (a key, a token, a ticket). Values shorter
  // than 6 characters are ignored, so that common words are never taken for secrets.
  static void RememberSecret(std::string_view value);
  static void ForgetSecrets();
};

// `line` with credential-like members and the remembered secrets replaced by "***".
std::string RedactSecrets(std::string_view line);

}  // namespace bg
