/*
 * Filters each line by level, adds it to the ring, then hands it to the installed sink or, without
 * one, to stderr. One mutex covers writing and both setters.
 */
#include "platform/core/log.h"

#include "platform/core/log_ring.h"

#include <cstdio>
#include <mutex>

namespace bg {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
LogLevel& MinimumLevel() {
  static LogLevel level = LogLevel::Info;
  return level;
}
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  // Held while the sink runs, so a sink must not call back into Log: the mutex is not recursive.
  std::lock_guard lock(LogMutex());
  if (level < MinimumLevel()) return;
  LogRing::Add(LevelName(level), message);
  if (CurrentSink()) {
    CurrentSink()(level, message);
    return;
  }
  // The precision bounds the text because a string_view need not end in a null character.
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
               message.data());
}

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(LogMutex());
  Sink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

void Log::SetMinimumLevel(LogLevel level) {
  std::lock_guard lock(LogMutex());
  MinimumLevel() = level;
}

}  // namespace bg
