// Crash reports end to end: a real fatal signal in a child process writes a readable report
// (stack, version, the last log lines with their secrets redacted), and at the next start the
// report goes to the local crash collector, deleted only once accepted; refusals, no network
// and damaged leftovers keep the player's game running and lose nothing worth keeping.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "crash_routes.h"
#include "local_service.h"
#include "platform/core/crash_handler.h"
#include "platform/core/log.h"
#include "platform/core/log_ring.h"
#include "platform/core/world.h"
#include "platform/net/http.h"
#include "platform/storage/data_folder.h"
#include "services/crash_reporter.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using local_service::Fault;

// Named after the test binary and the test, so that a death test's child (a new run of the
// binary) finds the same folder, while two builds, or two tests run at once, do not share one.
fs::path FreshFolder(const std::string& what) {
  // The overload with an error code does not throw: if the link cannot be read the path is empty,
  // and the number then depends on the test's name alone.
  std::error_code ec;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto binary = std::hash<std::string>{}(fs::read_symlink("/proc/self/exe", ec).string() +
                                               (test ? std::string(test->name()) : ""));
  fs::path folder = fs::temp_directory_path() / ("bg-crash-" + what + "-" + std::to_string(binary));
  // A death test's child comes through here too and empties the folder again, which is harmless
  // because it does so before it crashes. The parent must not call this between the crash and
  // reading the report.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A file that cannot be opened gives an empty string, so a wrong path shows up as a failed
// comparison, not as an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Directory order is unspecified, so the names are sorted to let tests compare whole lists and use
// files[0]. A folder that does not exist makes the iterator throw.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What the child does before dying.
void CrashBySegfault() { CrashHandler::CrashOnPurpose(); }
// An exception that leaves a thread's function calls std::terminate, which aborts. Thrown on the
// test's own thread, it could be caught by GoogleTest before it got that far.
void CrashByUncaughtException() {
  std::thread([] { throw std::runtime_error("the bubble pool ran dry"); }).join();
}

// The expected values are matched loosely: detail is a substring of the parsed detail, and frame
// may appear anywhere in the report's text, so a mangled function name is enough.
struct CrashCase {
  const char* name;
  void (*crash)();
  int signal;
  const char* signalName;
  const char* detail;
  const char* frame;  // a function the stack names
};

// One crash per test: a death test's child runs its test again up to the crash.
void ExpectReadableReport(const CrashCase& c) {
  // This style starts the binary anew and runs the test from its beginning in the child, so
  // everything before EXPECT_EXIT happens in both processes and must lead both to the same folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path folder = FreshFolder(c.name);
  // The block runs only in the child. A failed Install exits with code 3, which does not satisfy
  // KilledBySignal, so it cannot pass for the expected crash. The empty pattern accepts whatever
  // the child prints.
  EXPECT_EXIT(
      {
        Log::SetSink([](LogLevel, std::string_view) {});
        if (!CrashHandler::Install(folder, "9.8.7", "linux")) std::exit(3);
        LogRing::RememberSecret("canary-ticket-5e1d");
        Log::Info("level 12 loaded");
        Log::Info("login answered: SessionTicket=canary-ticket-5e1d");
        Log::Warning("GET https://graph.example/me?access_token=EAALcanary77&fields=name");
        c.crash();
      },
      ::testing::KilledBySignal(c.signal), "");

  // From here on only the parent runs, and the file is all it has from the child: the log ring and
  // the remembered secret lived in the other process.
  const auto files = FilesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("crash-") && files[0].ends_with(".txt")) << files[0];
  EXPECT_EQ(fs::status(folder / files[0]).permissions() & fs::perms::others_read, fs::perms::none);
  const std::string text = ReadFile(folder / files[0]);
  auto report = ParsedCrashReport::Parse(text);
  ASSERT_TRUE(report) << text;
  EXPECT_TRUE(report->complete);
  EXPECT_EQ(report->version, "9.8.7");
  EXPECT_EQ(report->platform, "linux");
  EXPECT_EQ(report->signal, c.signalName);
  EXPECT_NE(report->detail.find(c.detail), std::string::npos) << report->detail;
  // A lower bound that a zero or unset time fails, without tying the test to the date it runs on.
  EXPECT_GT(report->time, 1700000000);
  ASSERT_GE(report->stack.size(), 3u);
  EXPECT_NE(text.find(c.frame), std::string::npos) << "the stack names functions:\n" << text;
  ASSERT_GE(report->log.size(), 3u);
  EXPECT_NE(text.find("[info] level 12 loaded"), std::string::npos);
  // Each log line with the time it was logged; the loaded images, the program's with its build id.
  ASSERT_EQ(report->logMillis.size(), report->log.size());
  // Log times are in milliseconds and the crash time in seconds, hence the division. With a crash
  // at 1766640000, a line logged at 1766639940000 or later passes.
  for (long long millis : report->logMillis) EXPECT_GE(millis / 1000, report->time - 60);
  ASSERT_GE(report->images.size(), 2u) << text;
  // The name is that of the test executable, so renaming the binary breaks this check. 32 hex
  // digits are 16 bytes, as many as a debug id is made from.
  EXPECT_TRUE(std::any_of(report->images.begin(), report->images.end(), [](const ParsedCrashReport::Image& i) {
    return i.path.ends_with("bg_tests") && i.buildId.size() >= 32;
  })) << text;
  // Two ways of redacting are checked: the ticket was registered with RememberSecret, while the
  // access token was not and has to be recognised by its parameter name in the URL.
  EXPECT_NE(text.find("access_token=***"), std::string::npos);
  EXPECT_EQ(text.find("canary-ticket-5e1d"), std::string::npos) << text;
  EXPECT_EQ(text.find("EAALcanary77"), std::string::npos) << text;
  // Reached only when the ASSERTs above held. After a failed one the report stays on disk for a
  // look, until FreshFolder clears it on the next run.
  fs::remove_all(folder);
}

TEST(CrashHandlerFolder, IsThePlayersAloneAlsoWhenAnOlderGameMadeItOpen) {
  const fs::path folder = FreshFolder("perms");
  fs::create_directories(folder);
  // Mode 0755, so that Install has to take rights away from a folder that already exists and not
  // just create one correctly.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(CrashHandler::Install(folder, "9.8.7", "linux"));
  CrashHandler::Uninstall();
  EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  fs::remove_all(folder);
  // FreshFolder makes only the parent, so here Install has to create the last folder itself, with
  // the narrow rights from the start.
  const fs::path fresh = FreshFolder("perms-new") / "crash_reports";
  ASSERT_TRUE(CrashHandler::Install(fresh, "9.8.7", "linux"));
  CrashHandler::Uninstall();
  EXPECT_EQ(fs::status(fresh).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  fs::remove_all(fresh.parent_path());
}

TEST(CrashHandlerTest, AnInvalidMemoryAccessWritesAReadableRedactedReport) {
  ExpectReadableReport({"segfault", CrashBySegfault, SIGSEGV, "SIGSEGV", "Segmentation fault", "CrashOnPurpose"});
}

TEST(CrashHandlerTest, AnUncaughtExceptionIsReportedWithItsText) {
  ExpectReadableReport({"exception", CrashByUncaughtException, SIGABRT, "SIGABRT",
                        "Uncaught exception: the bubble pool ran dry", "abort"});
}

TEST(CrashReportTest, DsnPartsAndBadForms) {
  auto d = CrashDsn::Parse("https://abc123@crash.example.com/42");
  ASSERT_TRUE(d.valid);
  EXPECT_EQ(d.publicKey, "abc123");
  EXPECT_EQ(d.EnvelopeUrl(), "https://crash.example.com/api/42/envelope/");
  EXPECT_EQ(CrashDsn::Parse("http://k@127.0.0.1:8787/7").EnvelopeUrl(), "http://127.0.0.1:8787/api/7/envelope/");
  // In order: nothing at all, no scheme, no key, a scheme other than http or https, no project,
  // extra text after the project, and a space in the key.
  for (const char* bad : {"", "crash.example.com/42", "https://crash.example.com/42", "ftp://k@h/1",
                          "https://k@h/", "https://k@h/1?x=<script>", "https://k y@h/1"}) {
    EXPECT_FALSE(CrashDsn::Parse(bad).valid) << bad;
  }
}

// A distinctive text, so that finding it in a log line can only mean the key itself was logged.
constexpr const char* kKey = "crashkey-canary-31b";

class CrashUploadTest : public ::testing::Test {
 protected:
  // The service has to be running before the DSN is put together, because the DSN contains the
  // port it listens on.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service.Crashes().SetKey(kKey, "5");
    settings.dsn = "http://" + std::string(kKey) + "@127.0.0.1:" + std::to_string(service.Port()) + "/5";
    settings.environment = "test";
    // Short enough for the slow answer in NotTakenNowIsKeptForTheNextStartAndSentOnce to miss it,
    // and well below the ten seconds StartGame waits, so a timeout still ends in Done.
    settings.requestTimeoutSeconds = 2;
    HttpClient::SetCurrent(&http);
    oldSink = Log::SetSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    // Tests run side by side in processes of their own.
    folder = FreshFolder(std::string("upload-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                         "-" + std::to_string(::getpid()));
  }
  // The sink captures this fixture and the current client is one of its members, so both are
  // undone here, before the members are destroyed.
  void TearDown() override {
    Log::SetSink(oldSink);
    HttpClient::SetCurrent(nullptr);
    fs::remove_all(folder);
  }

  // A report as the handler writes it.
  std::string Report(const std::string& eventId, const std::string& logLine = "[info] level 3 loaded") {
    // "key: value" lines come first, then the stack with the innermost frame on top, then the log,
    // then an end mark. Tests rely on this layout when they cut the text or insert a section.
    return std::string(CrashHandler::kFirstLine) + "\nevent_id: " + eventId +
           "\nversion: 0.1.0\nplatform: linux\ntime: 1766640000\nsignal: SIGSEGV\n"
           "detail: Segmentation fault (invalid memory access)\naddress: 0x0\n--- stack\n"
           "./bubblegrove(_ZN2bg9PlayField6UpdateEv+0x2a) [0x55d0c0a1b2c3]\n"
           "./bubblegrove(main+0x10) [0x55d0c0a10000]\n--- log\n" + logLine + "\n--- end\n";
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // reporter looks for it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; }

  // One start of the game: the reporter runs until it is done.
  void StartGame() {
    // Local to the call, so each start has its own world and reporter. What carries over from one
    // start to the next is the folder, the settings, the client and the service.
    World world;
    {
      World::BuildScope scope(world);
      auto& reporter = world.CreateObject("Services").AddComponent<CrashReporter>();
      reporter.settings = &settings;
      reporter.folder = folder;
    }
    // A reporter that gets stuck fails the state check below instead of hanging the test run.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      // Both have to be driven in turn: the frame advances the reporter, and Poll moves its
      // requests along.
      world.Frame(0.016);
      http.Poll();
      if (CrashReporter::Instance && CrashReporter::Instance->CurrentState() == CrashReporter::State::Done) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An ASSERT returns from this function only, not from the test that called it. It is here to
    // guard the pointer used on the next line.
    ASSERT_TRUE(CrashReporter::Instance);
    EXPECT_EQ(CrashReporter::Instance->CurrentState(), CrashReporter::State::Done);
  }
  // Looks for a part of a line. The lines are not cleared between starts, so a match may come from
  // any earlier start of the same test.
  bool Logged(std::string_view part) const {
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  // Declared before the client, and members are destroyed in reverse order, so the client is gone
  // before the service it talks to.
  local_service::Service service{{":memory:", 0, "", "", "", 5, 420, {}}};
  HttpClient http{MakePlatformTransport()};
  CrashSettings settings;
  fs::path folder;
  Log::Sink oldSink;
  std::vector<std::string> logLines;
};

const std::string kId1 = "0123456789abcdef0123456789abcdef";
const std::string kId2 = "fedcba9876543210fedcba9876543210";

TEST_F(CrashUploadTest, AnAcceptedReportIsDeletedAndReadableAtTheCollector) {
  Write("crash-100-1.txt", Report(kId1));
  StartGame();
  EXPECT_TRUE(FilesIn(folder).empty());
  auto reports = service.Crashes().Reports();
  ASSERT_EQ(reports.size(), 1u);
  const auto& event = reports[0].event;
  EXPECT_EQ(reports[0].eventId, kId1);
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["platform"], "native");
  EXPECT_EQ(event["release"], "bubblegrove@0.1.0");
  EXPECT_EQ(event["environment"], "test");
  EXPECT_EQ(event["contexts"]["os"]["name"], "linux");
  const auto& exception = event["exception"]["values"][0];
  EXPECT_EQ(exception["type"], "SIGSEGV");
  const auto& frames = exception["stacktrace"]["frames"];
  // The order is turned round: the report lists PlayField's Update first and main second, while
  // the event wants the innermost frame last. Names are sent still mangled.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["function"], "main");  // outermost first
  EXPECT_EQ(frames[1]["function"], "_ZN2bg9PlayField6UpdateEv");
  EXPECT_EQ(frames[1]["instruction_addr"], "0x55d0c0a1b2c3");
  EXPECT_EQ(frames[1]["package"], "./bubblegrove");
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "[info] level 3 loaded");
  // This report contains no user paths, so the attachment has to match the file byte for byte.
  EXPECT_EQ(reports[0].attachment, Report(kId1));
  EXPECT_FALSE(Logged(kKey)) << "the collector's key is never logged";
}

// What the collector needs to symbolize and show a report, and nothing that names the user: the
// data folder and the home folder leave neither the breadcrumbs nor the attachment.
TEST_F(CrashUploadTest, TheEventCarriesImagesDatedBreadcrumbsAndItsSdkButNoUserPaths) {
  // The reports folder's parent counts as the data folder, so paths below it must come out as
  // <data>.
  const std::string data = folder.parent_path().string(), home = HomeFolder().string();
  const std::string log = "@1766639990123 [info] preferences open at " + data + "/preferences.db\n"
                          "@1766639991000 [warning] font not found: " + home + "/fonts/x.ttf";
  std::string text = Report(kId1, log);
  // Replaces the seven characters of "--- log" with an images section that ends in the same
  // marker, which places the section between the stack and the log.
  text.replace(text.find("--- log"), 7,
               "--- images\nelf 0x55d0c0a00000 0x2f1000 0123456789abcdef0123456789abcdef01234567 " + home +
                   "/games/bubblegrove\nelf 0x7f0000000000 0x1000 - /usr/lib/libSDL2.so\n--- log");
  Write("crash-100-1.txt", text);
  Write("crash-200-2.txt", Report(kId2));  // an older build's: no images, no times
  StartGame();
  auto reports = service.Crashes().Reports();
  ASSERT_EQ(reports.size(), 2u);
  const auto& event = reports[0].event;
  EXPECT_EQ(reports[0].errors, nlohmann::json::array()) << reports[0].errors;
  EXPECT_EQ(event["sdk"]["name"], "bubblegrove.native");
  const auto& crumbs = event["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 2u);
  // The crash time 1766640000 is 05:20:00 UTC. The line's 1766639990123 ms is 9.877 seconds
  // earlier, and its milliseconds are kept.
  EXPECT_EQ(crumbs[0]["timestamp"], "2025-12-25T05:19:50.123Z");
  EXPECT_EQ(crumbs[0]["message"], "[info] preferences open at <data>/preferences.db");
  EXPECT_EQ(crumbs[1]["message"], "[warning] font not found: ~/fonts/x.ttf");
  const auto& images = event["debug_meta"]["images"];
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]["code_file"], "~/games/bubblegrove");
  EXPECT_EQ(images[0]["image_addr"], "0x55d0c0a00000");
  EXPECT_EQ(images[0]["image_size"], 0x2f1000);
  EXPECT_EQ(images[0]["code_id"], "0123456789abcdef0123456789abcdef01234567");
  // Made from the first 16 bytes of the build id, with the bytes of the first three groups
  // reversed: 01234567 becomes 67452301, 89ab becomes ab89, cdef becomes efcd. The other eight
  // bytes keep their order.
  EXPECT_EQ(images[0]["debug_id"], "67452301-ab89-efcd-0123-456789abcdef");
  // The library's build id is given as "-", so there is nothing to derive a debug id from and the
  // field is left out.
  EXPECT_FALSE(images[1].contains("debug_id"));
  for (const auto& r : reports) {
    EXPECT_EQ(r.attachment.find(data), std::string::npos) << r.attachment;
    EXPECT_EQ(r.event.dump().find(home + "/"), std::string::npos);
  }
  // The older report still goes: its breadcrumbs dated by the crash, its missing images noted.
  EXPECT_EQ(reports[1].event["breadcrumbs"]["values"][0]["timestamp"], "2025-12-25T05:20:00Z");
  EXPECT_EQ(reports[1].errors, (nlohmann::json::array({{{"type", "native_missing_images"}, {"name", "debug_meta.images"}}})));
}

TEST(CrashReportTest, UserPathsAreReplacedWholeLongestFirstAndNeverTheRoot) {
  // The short path is listed first on purpose: replacing in list order would give
  // "~/.local/share/bubblegrove/x". A match must end at a path boundary, so "/home/anne" stays,
  // and the "/" entry is ignored, or it would match in every path.
  EXPECT_EQ(WithoutUserPaths("/home/ann/.local/share/bubblegrove/x and /home/ann/y and /home/anne",
                             {{"/home/ann", "~"}, {"/home/ann/.local/share/bubblegrove/", "<data>"}, {"/", "?"}}),
            "<data>/x and ~/y and /home/anne");
}

TEST_F(CrashUploadTest, NotTakenNowIsKeptForTheNextStartAndSentOnce) {
  Write("crash-100-1.txt", Report(kId1));
  Write("crash-200-2.txt", Report(kId2));
  // Busy, server error, no answer in time, a wrong key: each keeps both reports.
  service.Crashes().Refuse(429, 1);
  StartGame();
  // Limited to paths under "/api/", where the uploads go, and used up by one request.
  service.InjectFault(Fault::ServerError, 1, 0, "/api/");
  StartGame();
  service.InjectFault(Fault::Slow, 1, 3, "/api/");
  StartGame();
  const std::string goodDsn = settings.dsn;
  settings.dsn = "http://wrongkey1@127.0.0.1:" + std::to_string(service.Port()) + "/5";
  StartGame();
  // One refusal for two waiting reports: the reporter stops at the first that is not taken and
  // leaves the rest for the next start. The single faults above depend on this too, since a second
  // upload in the same start would have been accepted and its file deleted.
  EXPECT_EQ(service.Crashes().RefusedKeys(), 1);
  settings.dsn = goodDsn;
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"crash-100-1.txt", "crash-200-2.txt"}));
  EXPECT_TRUE(Logged("kept for the next start"));

  StartGame();
  EXPECT_TRUE(FilesIn(folder).empty());
  auto reports = service.Crashes().Reports();
  // The slow answer came too late for the game but the collector took the first report then:
  // sent again, it is still kept once.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].eventId, kId1);  // oldest first
  EXPECT_EQ(reports[1].eventId, kId2);
}

TEST_F(CrashUploadTest, NoNetworkOrNoCollectorKeepsTheReport) {
  Write("crash-100-1.txt", Report(kId1));
  // The DSN still points at the port that was just closed, so this start has an address but nobody
  // answers there.
  service.Stop();
  StartGame();
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"crash-100-1.txt"});
  settings.dsn.clear();
  StartGame();
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"crash-100-1.txt"});
  EXPECT_TRUE(Logged("no crash collector is set"));
}

TEST_F(CrashUploadTest, DamagedOrRefusedLeftoversAreKeptAsideAndTheRestStillSent) {
  // The literal is split because E is a hex digit: written in one piece, the escape would take it
  // in as part of the number.
  Write("crash-100-1.txt", "\x7f" "ELF garbage\n\n\n");
  Write("crash-110-1.txt", "");
  Write("crash-120-1.txt", std::string(CrashHandler::kFirstLine) + "\nevent_id: not-hex\n");
  Write("crash-130-1.txt", std::string(CrashReportStore::kMaxBytes + 10, 'A'));
  Write("crash-140-1.txt", Report(kId1).substr(0, 200));  // cut short by a second crash
  // Does not have the name of a report, so it must be neither sent, renamed nor removed.
  Write("notes.txt", "not a report");
  StartGame();
  // The cut one is still a report; the others are kept aside (one of the kind), never sent.
  auto reports = service.Crashes().Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].event["tags"]["complete"], "no");
  // Four files were unreadable, 100 to 130, and only the last of them remains, so damaged
  // leftovers do not pile up.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"crash-130-1.txt.damaged", "notes.txt"}));
  EXPECT_TRUE(Logged("is not a readable crash report"));
  EXPECT_TRUE(Logged("is larger than"));

  // A report the collector will never take is set aside after one try.
  service.Crashes().Refuse(400, 1);
  Write("crash-200-2.txt", Report(kId2));
  StartGame();
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"crash-130-1.txt.damaged", "crash-200-2.txt.rejected", "notes.txt"}));
  // The added suffix takes the file out of the search: this start would be accepted, yet the
  // collector still holds only the one earlier report.
  StartGame();
  EXPECT_EQ(service.Crashes().Reports().size(), 1u);
}

TEST_F(CrashUploadTest, TheCollectorRefusesMalformedEnvelopes) {
  HttpRequest r;
  r.method = "POST";
  r.url = service.BaseUrl() + "/api/5/envelope/";
  // The key is the right one, so a refusal below can only be due to the body.
  r.Header("X-Sentry-Auth", std::string("Sentry sentry_version=7,sentry_key=") + kKey);
  struct Case {
    const char* body;
    int status;
  };
  const std::string id = kId1;
  const std::string event = R"({"event_id":")" + id + R"("})";
  // An envelope is a header line, then for each item a header with its length and the payload. The
  // second case promises more bytes than follow. In the last, the length 9 takes in the seven
  // characters of {"a":1} and the two x, which together are not JSON.
  const Case cases[] = {
      {"not json", 400},
      {"{}\n{\"type\":\"event\",\"length\":99999}\n{}", 400},
      {"{}\n{\"type\":\"attachment\",\"length\":2}\nab", 400},  // no event
      {"{}\n{\"type\":\"event\",\"length\":9}\n{\"a\":1}xx", 400},
  };
  for (const Case& c : cases) {
    HttpResponse answer;
    r.body = c.body;
    // The callback writes to answer by reference, so answer is declared first and outlives the
    // call. Without a reply in about two seconds the loop ends and the status check fails.
    HttpCall call = http.Send(r, [&](const HttpResponse& a) { answer = a; });
    for (int i = 0; i < 2000 && call.Pending(); ++i) {
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answer.status, c.status) << c.body;
  }
  // The same event twice is kept once.
  for (int i = 0; i < 2; ++i) {
    HttpResponse answer;
    // The length is taken from the payload itself, so this envelope is well formed, unlike the
    // cases above.
    r.body = "{\"event_id\":\"" + id + "\"}\n{\"type\":\"event\",\"length\":" + std::to_string(event.size()) + "}\n" + event + "\n";
    HttpCall call = http.Send(r, [&](const HttpResponse& a) { answer = a; });
    for (int j = 0; j < 2000 && call.Pending(); ++j) {
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The repeat is answered with success as well, so a game that missed the first answer can
    // delete its copy.
    EXPECT_EQ(answer.status, 200);
  }
  // Also shows that none of the four malformed envelopes left a report behind.
  EXPECT_EQ(service.Crashes().Reports().size(), 1u);
}

}  // namespace
}  // namespace bg
