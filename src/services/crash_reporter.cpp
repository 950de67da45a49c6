/*
 * Finds the crash reports that earlier runs left on disk and posts them to a collector one at a
 * time. Start reads the settings, takes the DSN apart and lists the waiting reports. Update then
 * calls SendNext, which replaces user paths, parses the text, builds the envelope and sends it;
 * Answered decides whether the file is deleted, put aside or left for later. The members state_
 * and next_ carry this from frame to frame: Idle lets the next report go out, Sending waits for an
 * answer, Done ends the work for this run.
 */
#include "services/crash_reporter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "level/preference_keys.h"
#include "platform/core/app_services.h"
#include "platform/core/clock.h"
#include "platform/core/environment.h"
#include "platform/core/log.h"
#include "platform/core/log_ring.h"
#include "platform/core/world.h"
#include "platform/services/analytics_settings.h"
#include "platform/services/online_settings.h"
#include "platform/storage/content.h"
#include "platform/storage/credentials.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/json.h"

namespace bg {

namespace {

// Set through SetCurrent and not owned: the caller must keep the object alive for as long as
// Current can return it. Null means that Current uses the settings it loaded itself.
const CrashSettings* g_current = nullptr;

// These three limits bound what one report adds to the event. Lines and images beyond them are
// dropped without an error, though the attached text still holds them.
constexpr size_t kMaxStackLines = 128;
constexpr size_t kMaxLogLines = 200;
constexpr size_t kMaxImages = 512;

// Accepts 0x and one to sixteen hex digits, hence the lengths 3 to 18, so the value fits in 64
// bits when BuildCrashEnvelope converts an image size.
bool IsHexNumber(std::string_view s) {
  if (s.size() < 3 || s.size() > 18 || s.substr(0, 2) != "0x") return false;
  for (char c : s.substr(2)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}


std::string Rfc3339(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Splits the value into whole seconds and a remainder: 1500 gives 1970-01-01T00:00:01Z and .500Z,
// joined as 1970-01-01T00:00:01.500Z. The padding to three digits matters, as 1007 must end in
// .007Z and not .7Z. BuildCrashEnvelope calls it with positive values only.
std::string Rfc3339Millis(long long millis) {
  std::string text = Rfc3339(static_cast<std::time_t>(millis / 1000));
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lldZ", millis % 1000);
  text.pop_back();  // the "Z"
  return text + fraction;
}

bool IsHex32(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "path(function+0x2a) [0x55d0c0a1b2c3]" -> package, function, address.
nlohmann::json Frame(std::string_view line) {
  // For app(run+0x2a) [0x55d0], open is 3 and close is 12, so inside is run+0x2a and the function
  // is run; the offset is dropped and the address comes from the last square bracket. Each piece
  // is added only when found, so a partly written line still gives a frame.
  nlohmann::json frame = nlohmann::json::object();
  const size_t open = line.find('(');
  const size_t close = line.find(')', open == std::string_view::npos ? 0 : open);
  const size_t bracket = line.rfind('[');
  if (open != std::string_view::npos) frame["package"] = std::string(line.substr(0, open));
  if (open != std::string_view::npos && close != std::string_view::npos) {
    std::string_view inside = line.substr(open + 1, close - open - 1);
    const size_t plus = inside.find('+');
    std::string_view function = inside.substr(0, plus);
    if (!function.empty()) frame["function"] = std::string(function);
  }
  if (bracket != std::string_view::npos) {
    const size_t end = line.find(']', bracket);
    if (end != std::string_view::npos) frame["instruction_addr"] = std::string(line.substr(bracket + 1, end - bracket - 1));
  }
  if (!frame.contains("function") && !frame.contains("instruction_addr")) {
    frame["function"] = std::string(line.substr(0, 200));
  }
  return frame;
}

std::string LevelOf(std::string_view line) {
  // The word must fill the brackets exactly: [info] matches, while [information] and [fatal] fall
  // through to the info below. The size test comes first because the closing bracket is read at
  // level.size() + 1.
  for (std::string_view level : {"debug", "info", "warning", "error"}) {
    if (line.size() > level.size() + 1 && line[0] == '[' && line.substr(1, level.size()) == level &&
        line[level.size() + 1] == ']') {
      return std::string(level);
    }
  }
  return "info";
}

// Every key and token the game holds, so that no log line copied into a report carries one.
void RememberKnownSecrets(const CrashDsn& dsn) {
  LogRing::RememberSecret(dsn.publicKey);
  const AnalyticsSettings& a = AnalyticsSettings::Current();
  for (const std::string* s : {&a.measurementApiSecret, &a.gameAnalyticsGameKey,
                               &a.gameAnalyticsSecretKey, &a.firebaseApiKey}) {
    LogRing::RememberSecret(*s);
  }
  LogRing::RememberSecret(OnlineSettings::Current().facebookClientToken);
  CredentialStore& credentials = CredentialStore::Current();
  if (auto token = credentials.Get(PreferenceKeys::FacebookAccessToken)) LogRing::RememberSecret(*token);
  if (auto session = credentials.Get(PreferenceKeys::AuthenticationKey)) {
    LogRing::RememberSecret(*session);
    // The session is a JSON record: each of its texts (the ticket above all) is a secret.
    auto json = nlohmann::json::parse(*session, nullptr, false);
    if (json.is_object()) {
      for (const auto& [name, value] : json.items()) {
        if (value.is_string()) LogRing::RememberSecret(value.get<std::string>());
      }
    }
  }
}

}  // namespace

// Later sources win: the built-in defaults, then the content file, then the two environment
// variables, then a local services address, which replaces both values. A variable that is empty
// changes nothing, and a bad content file still leaves the other sources in effect.
CrashSettings CrashSettings::Load() {
  CrashSettings s;
  if (auto text = ReadContentText("Settings/Crash")) {
    std::string error;
    auto json = ParseJson(*text, &error);
    if (!json || !json->is_object()) {
      Log::Error("crash reports: Settings/Crash is not a JSON object (" + error + "); using defaults");
    } else {
      if (auto v = JsonStringAtMost(*json, "dsn", 512)) s.dsn = *v;
      if (auto v = JsonStringAtMost(*json, "environment", 64)) s.environment = *v;
    }
  }
  if (std::string v = EnvironmentValue("BG_CRASH_DSN"); !v.empty()) s.dsn = v;
  if (std::string v = EnvironmentValue("BG_CRASH_ENVIRONMENT"); !v.empty()) s.environment = v;
  // The page has no environment: the local stand-in it was pointed at takes the reports too.
  if (std::string local = LocalServicesAddress(); !local.empty()) {
    s.dsn = "http://localcrash@" + local.substr(std::string_view("http://").size()) + "/1";
    s.environment = "local";
  }
  return s;
}

const CrashSettings& CrashSettings::Current() {
  if (g_current) return *g_current;
  // Loaded once, on the first call without an override. A later change of the file or the
  // environment is not seen, but an override set later still wins, as it is tested first.
  static const CrashSettings loaded = Load();
  return loaded;
}

void CrashSettings::SetCurrent(const CrashSettings* settings) { g_current = settings; }

CrashDsn CrashDsn::Parse(std::string_view dsn) {
  CrashDsn out;
  const size_t scheme = dsn.find("://");
  if (scheme == std::string_view::npos) return out;
  const std::string_view protocol = dsn.substr(0, scheme);
  if (protocol != "http" && protocol != "https") return out;
  std::string_view rest = dsn.substr(scheme + 3);
  const size_t at = rest.find('@');
  // The last slash parts the project from the host and its path prefix. With k:s@host/pre/7 after
  // the scheme, at is 3 and slash is 12: the key is k, the host part is host/pre and the project
  // is 7. A slash before the @ is refused, since the length slash - at - 1 would wrap around.
  const size_t slash = rest.rfind('/');
  if (at == std::string_view::npos || slash == std::string_view::npos || slash < at) return out;
  std::string_view key = rest.substr(0, at);
  if (const size_t colon = key.find(':'); colon != std::string_view::npos) key = key.substr(0, colon);
  std::string_view hostAndPath = rest.substr(at + 1, slash - at - 1);
  std::string_view project = rest.substr(slash + 1);
  while (!project.empty() && project.back() == '/') project.remove_suffix(1);
  // The parts go into a URL and a header as they stand, so only characters that need no escaping
  // pass. With dots true the host part may also hold dots, a port's colon and slashes; the key and
  // the project may not.
  auto plain = [](std::string_view s, bool dots) {
    if (s.empty() || s.size() > 128) return false;
    for (char c : s) {
      const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                      (dots && (c == '.' || c == ':' || c == '/'));
      if (!ok) return false;
    }
    return true;
  };
  if (!plain(key, false) || !plain(hostAndPath, true) || !plain(project, false)) return out;
  out.valid = true;
  out.baseUrl = std::string(protocol) + "://" + std::string(hostAndPath);
  out.publicKey = std::string(key);
  out.projectId = std::string(project);
  return out;
}

// Reads line by line with part as the state: a marker line switches it, and other lines go to the
// current part. Lines that do not fit their part are skipped, so a report that was cut short still
// yields what it holds. Only a wrong first line or a bad event id fails the whole text.
std::optional<ParsedCrashReport> ParsedCrashReport::Parse(std::string_view text) {
  ParsedCrashReport r;
  enum class Part { Header, Stack, Images, Log, End } part = Part::Header;
  bool first = true;
  size_t pos = 0;
  while (pos < text.size() && part != Part::End) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (first) {
      if (line != CrashHandler::kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    if (line == "--- stack") { part = Part::Stack; continue; }
    if (line == "--- images") { part = Part::Images; continue; }
    if (line == "--- log") { part = Part::Log; continue; }
    if (line == "--- end") { part = Part::End; r.complete = true; continue; }
    switch (part) {
      case Part::Header: {
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string value(line.substr(colon + 2, 512));
        if (name == "event_id") r.eventId = value;
        else if (name == "version") r.version = value;
        else if (name == "platform") r.platform = value;
        else if (name == "signal") r.signal = value;
        else if (name == "detail") r.detail = value;
        else if (name == "address") r.address = value;
        else if (name == "time") r.time = std::strtoll(value.c_str(), nullptr, 10);
        break;
      }
      case Part::Stack:
        if (r.stack.size() < kMaxStackLines && !line.empty()) r.stack.emplace_back(line.substr(0, 512));
        break;
      case Part::Images: {
        // "elf <address> <size> <build id or -> <path>"
        if (r.images.size() >= kMaxImages || !line.starts_with("elf ")) break;
        // For elf 0x7f00 0x2000 - /lib/my lib.so the loop cuts three fields at the spaces and
        // leaves the rest, spaces included, as the path. That is why the path has to be the last
        // field. A line that does not fit costs only this image.
        std::string_view rest = line.substr(4);
        ParsedCrashReport::Image image;
        std::string* fields[] = {&image.address, &image.size, &image.buildId};
        bool ok = true;
        for (std::string* field : fields) {
          const size_t space = rest.find(' ');
          if (space == std::string_view::npos || space == 0 || space > 130) { ok = false; break; }
          *field = std::string(rest.substr(0, space));
          rest.remove_prefix(space + 1);
        }
        if (!ok || rest.empty() || !IsHexNumber(image.address) || !IsHexNumber(image.size)) break;
        if (image.buildId == "-") image.buildId.clear();
        image.path = std::string(rest.substr(0, 512));
        r.images.push_back(std::move(image));
        break;
      }
      case Part::Log: {
        if (r.log.size() >= kMaxLogLines || line.empty()) break;
        // "@<ms> [level] text"; reports of older builds have no time.
        long long millis = 0;
        if (line.size() > 2 && line[0] == '@') {
          const size_t space = line.find(' ');
          // Without a space the length is 0, digits is empty and the line stays whole. For @1500
          // [info] hi, space is 5, digits is 1500 and the line becomes [info] hi, as LevelOf
          // expects the bracket at the start. Each kept line also gets an entry in logMillis, so
          // both vectors share their indexes.
          const std::string_view digits = line.substr(1, space == std::string_view::npos ? 0 : space - 1);
          if (!digits.empty() && digits.size() <= 15 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
            millis = std::strtoll(std::string(digits).c_str(), nullptr, 10);
            line.remove_prefix(space + 1);
          }
        }
        r.log.emplace_back(line.substr(0, 512));
        r.logMillis.push_back(millis);
        break;
      }
      case Part::End: break;
    }
  }
  // For an empty text the loop never runs and first is still true. The id is checked last because
  // it can stand anywhere in the header, or be missing from a report that was cut short.
  if (first || !IsHex32(r.eventId)) return std::nullopt;
  for (char& c : r.eventId) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string WithoutUserPaths(std::string_view text, std::vector<std::pair<std::string, std::string>> folders) {
  // Longest first, because the home folder can be the start of the data folder: replaced first, it
  // would turn the longer path into one beginning with ~ and the data folder would no longer be
  // found.
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out(text);
  for (auto [folder, standIn] : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() < 2) continue;  // never "/" or nothing
    for (size_t at = out.find(folder); at != std::string::npos;) {
      // Only the whole folder: "/home/ann" is not in "/home/anne".
      const size_t end = at + folder.size();
      const char next = end < out.size() ? out[end] : '/';
      // For the folder /home/u, the text /home/u/a /home/u2 becomes ~/a /home/u2: the first match
      // is followed by a slash, the second by a digit. At the end of the text next counts as a
      // slash, so a folder named last is replaced too.
      if (std::isalnum(static_cast<unsigned char>(next)) || next == '.' || next == '-' || next == '_') {
        at = out.find(folder, end);
        continue;
      }
      out.replace(at, folder.size(), standIn);
      at = out.find(folder, at + standIn.size());
    }
  }
  return out;
}

std::string DebugIdOfBuildId(std::string_view hex) {
  if (hex.size() < 32) return "";
  std::string b(hex.substr(0, 32));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Byte i is the two hex digits at 2 * i. So 00112233445566778899aabbccddeeff becomes
  // 33221100-5544-7766-8899-aabbccddeeff: three groups reversed byte by byte, then two in their
  // own order.
  auto byte = [&](int i) { return b.substr(static_cast<size_t>(2 * i), 2); };
  std::string out;
  for (int i : {3, 2, 1, 0}) out += byte(i);
  out += '-';
  for (int i : {5, 4}) out += byte(i);
  out += '-';
  for (int i : {7, 6}) out += byte(i);
  out += '-';
  for (int i : {8, 9}) out += byte(i);
  out += '-';
  for (int i = 10; i < 16; ++i) out += byte(i);
  return out;
}

std::string BuildCrashEnvelope(const ParsedCrashReport& report, std::string_view rawText,
                               std::string_view environment, std::string_view sentAt) {
  using nlohmann::json;
  json frames = json::array();
  // The collector wants the outermost call first; the stack was written innermost first.
  for (auto it = report.stack.rbegin(); it != report.stack.rend(); ++it) frames.push_back(Frame(*it));
  // A report without a time falls back to the sending time, so that the event and the log lines
  // without a time of their own still carry a date.
  const std::string eventTime =
      report.time > 0 ? Rfc3339(static_cast<std::time_t>(report.time)) : std::string(sentAt);
  json breadcrumbs = json::array();
  for (size_t i = 0; i < report.log.size(); ++i) {
    const long long millis = i < report.logMillis.size() ? report.logMillis[i] : 0;
    breadcrumbs.push_back({{"timestamp", millis > 0 ? Rfc3339Millis(millis) : eventTime},
                           {"category", "log"},
                           {"level", LevelOf(report.log[i])},
                           {"message", report.log[i]}});
  }
  json images = json::array();
  for (const ParsedCrashReport::Image& image : report.images) {
    json entry = {{"type", "elf"}, {"code_file", image.path}, {"image_addr", image.address},
                  {"image_size", std::strtoull(image.size.c_str(), nullptr, 16)}};
    if (!image.buildId.empty()) {
      entry["code_id"] = image.buildId;
      if (std::string id = DebugIdOfBuildId(image.buildId); !id.empty()) entry["debug_id"] = id;
    }
    images.push_back(std::move(entry));
  }
  const std::string type = report.signal.empty() ? "crash" : report.signal;
  json exception = {{"type", type},
                    {"value", report.detail.empty() ? type : report.detail},
                    {"mechanism", {{"type", "signalhandler"}, {"handled", false}}},
                    {"stacktrace", {{"frames", frames}}}};
  json tags = {{"signal", type}, {"complete", report.complete ? "yes" : "no"}};
  if (!report.address.empty()) tags["fault_address"] = report.address;
  json event = {{"event_id", report.eventId},
                {"timestamp", eventTime},
                {"platform", "native"},
                {"level", "fatal"},
                {"logger", "bubblegrove"},
                {"release", "bubblegrove@" + (report.version.empty() ? std::string("unknown") : report.version)},
                {"environment", environment},
                {"exception", {{"values", json::array({exception})}}},
                {"contexts", {{"os", {{"name", report.platform.empty() ? "unknown" : report.platform}}}}},
                {"breadcrumbs", {{"values", breadcrumbs}}},
                {"sdk", {{"name", "bubblegrove.native"}, {"version", std::string(AppServices::Version())}}},
                {"tags", tags}};
  if (!images.empty()) event["debug_meta"] = {{"images", images}};
  // Report text can hold bytes that are not valid UTF-8. The default handler would throw on them,
  // while replace puts U+FFFD in their place. With an indent of -1 the payload is a single line,
  // since line breaks inside strings are escaped.
  const std::string payload = event.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string out = json{{"event_id", report.eventId}, {"sent_at", sentAt}}.dump() + "\n";
  // Each item is a header line, a body and a newline. The length counts the body's bytes without
  // that newline, so it has to be taken from the very string that is appended, after the dump and
  // not before.
  out += json{{"type", "event"}, {"length", payload.size()}}.dump() + "\n" + payload + "\n";
  out += json{{"type", "attachment"},
              {"length", rawText.size()},
              {"filename", "crash_report.txt"},
              {"content_type", "text/plain"},
              {"attachment_type", "event.attachment"}}
             .dump() +
         "\n";
  out.append(rawText);
  out += "\n";
  return out;
}

void CrashReporter::Awake() {
  if (!Instance) Instance = this;
}

void CrashReporter::OnDestroy() {
  call_.Cancel();
  if (Instance == this) Instance = nullptr;
}

void CrashReporter::Start() {
  if (Instance != this) return;
  const CrashSettings& s = settings ? *settings : CrashSettings::Current();
  dsn_ = CrashDsn::Parse(s.dsn);
  environment_ = s.environment;
  timeout_ = s.requestTimeoutSeconds;
  // Done is the state each early return below leaves behind, so Update sends nothing. Only the
  // last line of this method, reached with a valid DSN and a waiting report, changes it to Idle.
  state_ = State::Done;
  std::filesystem::path where = folder;
  if (where.empty()) {
    // Without a crash handler (tests, tools) there is no folder of reports to look in.
    if (!CrashHandler::Installed()) return;
    where = CrashHandler::ReportPath().parent_path();
  }
  // From now on, a report of this run carries none of the keys and tokens known at start.
  RememberKnownSecrets(dsn_);
  store_.emplace(where);
  userFolders_ = {{where.parent_path().string(), "<data>"}, {HomeFolder().string(), "~"}};
  pending_ = store_->Pending(CrashHandler::ReportPath());
  if (pending_.empty()) return;
  if (!dsn_.valid) {
    Log::Warning(std::string("crash reports: ") +
                 (s.dsn.empty() ? "no crash collector is set" : "the crash collector setting is not a valid DSN") +
                 "; " + std::to_string(pending_.size()) + " report(s) kept for a later start");
    kept_ = static_cast<int>(pending_.size());
    return;
  }
  world().GetSubsystem<HttpPump>();
  state_ = State::Idle;
}

void CrashReporter::Update() {
  if (state_ == State::Idle) SendNext();
  // Libraries a driver opened since are listed for this run's report.
  if (++framesSinceImages_ >= 300) {
    framesSinceImages_ = 0;
    CrashHandler::RefreshImages();
  }
}

// Puts one report on its way and returns. Reports that cannot be sent are moved aside within the
// same call, so one Update may pass several of them. When the list is used up, the loop ends and
// the state becomes Done.
void CrashReporter::SendNext() {
  while (next_ < pending_.size()) {
    const PendingCrashReport& report = pending_[next_];
    if (report.tooLarge) {
      Log::Error("crash reports: " + report.name + " is larger than " +
                 std::to_string(CrashReportStore::kMaxBytes / 1024) + " KiB; kept aside as damaged, not sent");
      store_->KeepAside(report.name, "damaged");
      ++setAside_;
      ++next_;
      continue;
    }
    // Paths that name the user (the data folder holds the home folder's) leave neither the
    // breadcrumbs nor the attached report.
    const std::string text = WithoutUserPaths(report.text, userFolders_);
    auto parsed = ParsedCrashReport::Parse(text);
    if (!parsed) {
      Log::Error("crash reports: " + report.name + " is not a readable crash report; kept aside as damaged, not sent");
      store_->KeepAside(report.name, "damaged");
      ++setAside_;
      ++next_;
      continue;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = dsn_.EnvelopeUrl();
    request.timeoutSeconds = timeout_;
    request.maxResponseBytes = 64 * 1024;
    request.Header("Content-Type", "application/x-sentry-envelope");
#ifdef __EMSCRIPTEN__
    // A page may not send the collector's header across origins without its leave: the key
    // goes in the address, which the log shows without it.
    request.logUrl = request.url;
    request.url += "?sentry_version=7&sentry_client=bubblegrove-web/" + std::string(AppServices::Version()) +
                   "&sentry_key=" + dsn_.publicKey;
#else
    request.Header("X-Sentry-Auth", "Sentry sentry_version=7,sentry_client=bubblegrove/" +
                                        std::string(AppServices::Version()) + ",sentry_key=" + dsn_.publicKey);
#endif
    const int64_t now = (Clock::Current().UtcNow() - DateTime::FromUnixSeconds(0)).Ticks() / TimeSpan::TicksPerSecond;
    request.body = BuildCrashEnvelope(*parsed, text, environment_, Rfc3339(static_cast<std::time_t>(now)));
    // Set before Send, so that the next Update does not send the same report again and a state
    // chosen by Answered is not overwritten here.
    state_ = State::Sending;
    const size_t index = next_;
    call_ = HttpClient::Current().Send(std::move(request), [this, index](const HttpResponse& r) {
      Answered(pending_[index], r);
    });
    return;
  }
  state_ = State::Done;
}

void CrashReporter::Answered(const PendingCrashReport& report, const HttpResponse& response) {
  // This report is finished for this run whatever the answer, so next_ moves on first. That is the
  // reason for the + 1 in the kept count: with three reports pending and the first one put off,
  // next_ is 1 and 3 - 1 + 1 gives 3 kept.
  ++next_;
  const int status = response.status;
  if (response.Answered() && status >= 200 && status < 300) {
    store_->Remove(report.name);
    ++accepted_;
    Log::Info("crash reports: " + report.name + " was accepted by the crash collector");
    state_ = State::Idle;
    return;
  }
  // A refused key is the setting's fault, not the report's: kept too.
  if (!response.Answered() || status == 401 || status == 403 || status == 408 || status == 429 ||
      status >= 500) {
    // Not now: this one and the rest wait for the next start.
    kept_ += static_cast<int>(pending_.size() - next_ + 1);
    Log::Warning("crash reports: the crash collector did not take " + report.name + " (" +
                 (response.Answered() ? "status " + std::to_string(status)
                                      : std::string(FailureName(response.failure))) +
                 "); kept for the next start");
    // Done and not Idle: the other reports would most likely meet the same trouble, so they are
    // not tried in this run.
    state_ = State::Done;
    return;
  }
  // Any other status, 400 or 413 for instance, is put down to the report itself, so it leaves the
  // queue for good. The state goes back to Idle and the next report still gets its turn.
  Log::Error("crash reports: the crash collector refused " + report.name + " (status " +
             std::to_string(status) + "); kept aside as rejected, not sent again");
  store_->KeepAside(report.name, "rejected");
  ++setAside_;
  state_ = State::Idle;
}

}  // namespace bg
