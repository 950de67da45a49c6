#pragma once
// Writes a crash report when the game dies: a fatal signal on the desktop (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL, handled on a stack of their own so that a stack overflow is reported
// too) or an uncaught exception (reported through the abort that follows it); in the browser an
// error or a rejected promise nobody handled, or the runtime's abort (the page's hook writes it).
//
// The handler only copies bytes that were prepared beforehand: the report's path, the version
// and platform lines, and the last log lines (LogRing, redacted when they were logged). It calls
// open, write, close, backtrace and backtrace_symbols_fd and nothing that allocates or locks.
//
// A report is text, one "name: value" per line, then the stack and the log:
//
//   Bubble Grove crash report
//   event_id: 5f0c...           (32 hex digits, drawn at start)
//   version: 0.1.0
//   platform: linux
//   time: 1766640000            (seconds since 1970, UTC)
//   signal: SIGSEGV
//   detail: Segmentation fault
//   --- stack
//   ./bubblegrove(_ZN2bg12CrashHandler14CrashOnPurposeEv+0x2a) [0x55d0c0a1b2c3]
//   --- images                  (desktop: the program and the libraries loaded, for symbols)
//   elf 0x55d0c0a00000 0x2f1000 <GNU build id in hex, or -> /path/to/bubblegrove
//   --- log
//   @1766639990123 [info] ...   (when the line was logged, milliseconds since 1970, UTC)
//   --- end
//
// Reports wait in the "crash_reports" folder of the game's data folder (desktop), one file
// "crash-<start time>-<pid>.txt" per crashed run, until they are uploaded at a later start.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bg {

class CrashHandler {
 public:
  static constexpr std::string_view kFolderName = "crash_reports";
  static constexpr std::string_view kFirstLine = "Bubble Grove crash report";

  // Prepares this run's report and installs the handlers. False (logged) when the folder cannot
  // be made; the game runs on without crash reports.
  static bool Install(const std::filesystem::path& folder, std::string_view version,
                      std::string_view platform);
  // Lists the loaded images again when the loader has loaded more since (a library a driver
  // opened later): cheap when nothing changed; called now and then from the frame thread.
  static void RefreshImages();
  // Puts the previous handlers back (tests).
  static void Uninstall();
  static bool Installed();
  // Where this run's report would be written.
  static std::filesystem::path ReportPath();

  // Crashes the game with a real invalid memory access (the hidden flag for trying reports).
  [[noreturn]] static void CrashOnPurpose();
};

// The reports left by earlier runs, waiting to be uploaded: the files of the crash folder on
// the desktop, the page's stored report on the web.
struct PendingCrashReport {
  std::string name;  // the file name (or the web store's key)
  std::string text;  // at most kMaxBytes
  bool tooLarge = false;
};

class CrashReportStore {
 public:
  static constexpr size_t kMaxBytes = 256 * 1024;
  static constexpr size_t kMaxReports = 8;

  explicit CrashReportStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // At most kMaxReports, oldest first; this run's own report is never among them. Reads are
  // bounded: a file over kMaxBytes comes back with `tooLarge` and no text.
  std::vector<PendingCrashReport> Pending(const std::filesystem::path& ownReport = {}) const;
  // Deletes an uploaded report.
  bool Remove(const std::string& name) const;
  // Renames a report that can never be uploaded to "<name>.<why>" (one kept per kind: older
  // ones of that kind are deleted), so that it is looked at by a person, not sent again.
  bool KeepAside(const std::string& name, std::string_view why) const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace bg
