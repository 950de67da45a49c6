#pragma once
// Uploads the crash reports of earlier runs at start, to the crash collector's envelope
// endpoint: one report at a time, each deleted only once the collector accepted it. A busy
// collector (429, 5xx), a time-out or no network keeps the report for the next start; a report
// the collector refuses as malformed, or one that is damaged or too large to read, is kept
// aside under another name with a log line, never sent again and never a crash.
//
// The collector's address is one "DSN" setting, https://<public key>@<host>/<project id>, from
// the content file "Settings/Crash" ({"dsn": ..., "environment": ...}) and the environment
// (BG_CRASH_DSN, BG_CRASH_ENVIRONMENT). The DSN and its key are never logged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/crash_handler.h"
#include "platform/net/http.h"

namespace bg {

struct CrashSettings {
  std::string dsn;
  std::string environment = "production";
  double requestTimeoutSeconds = 15.0;

  static CrashSettings Load();
  static const CrashSettings& Current();
  static void SetCurrent(const CrashSettings* settings);
};

// The parts of a DSN; `valid` false when it is not of the form above.
struct CrashDsn {
  bool valid = false;
  std::string baseUrl;  // scheme://host[:port][/path prefix]
  std::string publicKey;
  std::string projectId;

  static CrashDsn Parse(std::string_view dsn);
  std::string EnvelopeUrl() const { return baseUrl + "/api/" + projectId + "/envelope/"; }
};

// A report file read back: the header's members, the stack's lines and the log's lines.
struct ParsedCrashReport {
  std::string eventId;
  std::string version;
  std::string platform;
  std::string signal;
  std::string detail;
  std::string address;
  long long time = 0;
  std::vector<std::string> stack;
  std::vector<std::string> log;
  std::vector<long long> logMillis;  // per log line: when it was logged (0: the report has no time)
  struct Image {
    std::string address, size, buildId, path;  // hex "0x..." texts, the build id's hex, the file
  };
  std::vector<Image> images;
  bool complete = false;  // ended with its end line (a crash while writing cuts it short)

  // nullopt when the text is not a crash report (damaged, another file).
  static std::optional<ParsedCrashReport> Parse(std::string_view text);
};

// `text` with each of `folders` (the data folder, the home folder: paths that name the user)
// replaced by its stand-in: {"/home/ann/.local/share/bubblegrove", "<data>"}, {"/home/ann", "~"}.
// The longer ones are replaced first.
std::string WithoutUserPaths(std::string_view text, std::vector<std::pair<std::string, std::string>> folders);

// The "debug_id" of an ELF build id: its first 16 bytes as a GUID (the first three groups byte
// swapped), as the collector's symbol lookup names them. Empty when the build id is shorter.
std::string DebugIdOfBuildId(std::string_view buildIdHex);

// The envelope the collector takes: its header, the event (with the loaded images for
// symbols, each log line as a dated breadcrumb, and this reporter as its sdk), and the report
// itself attached.
std::string BuildCrashEnvelope(const ParsedCrashReport& report, std::string_view rawText,
                               std::string_view environment, std::string_view sentAt);

class CrashReporter final : public Component {
 public:
  static inline CrashReporter* Instance = nullptr;

  // Set before the component starts (tests); otherwise CrashSettings::Current() and the folder
  // of this run's crash handler (none when no handler was installed: nothing is sent).
  const CrashSettings* settings = nullptr;
  std::filesystem::path folder;

  enum class State { Idle, Sending, Done };
  State CurrentState() const { return state_; }
  int Accepted() const { return accepted_; }
  int Kept() const { return kept_; }
  int SetAside() const { return setAside_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SendNext();
  void Answered(const PendingCrashReport& report, const HttpResponse& response);

  std::optional<CrashReportStore> store_;
  std::vector<std::pair<std::string, std::string>> userFolders_;
  int framesSinceImages_ = 0;
  std::vector<PendingCrashReport> pending_;
  size_t next_ = 0;
  CrashDsn dsn_;
  std::string environment_;
  double timeout_ = 15;
  HttpCall call_;
  State state_ = State::Idle;
  int accepted_ = 0;
  int kept_ = 0;
  int setAside_ = 0;
};

}  // namespace bg
