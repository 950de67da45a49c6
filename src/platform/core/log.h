#pragma once
// Diagnostics as plain text lines ("[info] level 7 loaded"). Tests can capture the lines.

#include <functional>
#include <string>
#include <string_view>

namespace bg {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
 public:
  static void Write(LogLevel level, std::string_view message);
  static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
  static void Info(std::string_view m) { Write(LogLevel::Info, m); }
  static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
  static void Error(std::string_view m) { Write(LogLevel::Error, m); }

  // Replaces where lines go (stderr by default); pass nullptr to restore. Returns the old sink.
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static Sink SetSink(Sink sink);
  static void SetMinimumLevel(LogLevel level);
};

}  // namespace bg
