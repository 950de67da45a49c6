/*
 * Turns a fatal signal or an uncaught exception into a text report, and lets a later run list,
 * delete or set aside such reports. Installing prepares the path, header, alternate stack and
 * image list while the process is still healthy; at the crash these are joined with the time,
 * signal, stack and log ring. An uncaught exception leaves its text in a shared buffer and aborts,
 * which leads into the same signal handler. In the browser the page writes the report, so the code
 * here hands over the header and manages the storage entries.
 */
#include "platform/core/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/log_ring.h"
#include "platform/storage/data_folder.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#define BG_CRASH_SIGNALS 1
#endif

#ifdef __EMSCRIPTEN__
// The page's error hooks (index.html) write the report from the header prepared here and the
// log lines the ring mirrors; reports wait in the browser's storage under "bg.crash.<time>".
EM_JS(void, bg_crash_web_install, (const char* header), {
  Module.bgCrashHeader = UTF8ToString(header);
  Module.bgLogRing = Module.bgLogRing || [];
});
// The dot that ends the prefix keeps "bg.crash_aside." entries out of the list. Storage has no
// dependable key order, hence the sort. The returned string is allocated on the C heap and the
// caller must free it.
EM_JS(char*, bg_crash_web_keys, (), {
  const keys = [];
  try {
    for (let i = 0; i < localStorage.length && keys.length < 256; i++) {
      const k = localStorage.key(i);
      if (k && k.startsWith('bg.crash.')) keys.push(k);
    }
  } catch (e) {}
  keys.sort();
  return stringToNewUTF8(keys.join('\n'));
});
// Returns null when the entry is missing or storage cannot be read; any other result is the
// caller's to free. The limit is compared with a length in UTF-16 units, not bytes.
EM_JS(char*, bg_crash_web_get, (const char* key, int limit), {
  try {
    const v = localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    // Over the limit: only a marker comes back, never the whole text.
    return stringToNewUTF8(v.length > limit ? '\u0001too-large' : v);
  } catch (e) { return 0; }
});
EM_JS(int, bg_crash_web_move, (const char* key, const char* to), {
  try {
    const k = UTF8ToString(key), t = UTF8ToString(to);
    // An empty destination means a plain delete. The copy comes before the removal: if storage is
    // full, setItem throws, the original entry stays and the result is 0.
    if (t) { const v = localStorage.getItem(k); if (v !== null) localStorage.setItem(t, v); }
    localStorage.removeItem(k);
    return 1;
  } catch (e) { return 0; }
});
#endif

namespace bg {

namespace {

// Everything the handler writes is prepared here at install time.
char g_path[4096];
char g_header[1024];
size_t g_headerLength = 0;
char g_detail[512];  // an uncaught exception's text, set just before its abort
std::atomic<bool> g_installed{false};
// Entries into the signal handler since the last install; the one that finds 0 writes the report.
std::atomic<int> g_handling{0};

#ifdef BG_CRASH_SIGNALS
// The loaded images (the program and its libraries), one line each, prepared beforehand in one
// of two buffers; the handler copies the current one.
constexpr size_t kImagesBytes = 48 * 1024;
// The handler can read one buffer while RefreshImages fills the other, so a crash during a refresh
// still finds a whole list.
char g_images[2][kImagesBytes];
size_t g_imagesLength[2] = {0, 0};
std::atomic<int> g_imagesCurrent{0};
unsigned long long g_imagesAdds = 0;  // the loader's count of loads when they were listed

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
// After a stack overflow the thread's own stack has no room for a handler, so the handler runs on
// this one.
alignas(16) char g_altStack[64 * 1024];
stack_t g_previousStack;
std::terminate_handler g_previousTerminate = nullptr;

// write may take just part of the text, so the rest is offered again. An error gives up quietly,
// as a crashing process has nobody to tell.
void Put(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}
void Put(int fd, const char* text) { Put(fd, text, std::strlen(text)); }

// Done by hand because the printf family is not among the functions a signal handler may call.
// Digits come out lowest first and are then reversed: 26 in base 16 yields 'a', then '1', and is
// written as "1a". The do loop makes zero come out as "0", and 24 places hold the 20 decimal
// digits of the largest 64-bit value.
void PutUnsigned(int fd, unsigned long long value, unsigned base) {
  char digits[24];
  size_t n = 0;
  do {
    const unsigned d = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= base;
  } while (value > 0 && n < sizeof(digits));
  char out[24];
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  Put(fd, out, n);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
  }
  return "signal";
}

const char* SignalMeaning(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault (invalid memory access)";
    case SIGABRT: return "Aborted";
    case SIGBUS: return "Bus error (misaligned or missing memory)";
    case SIGFPE: return "Arithmetic exception";
    case SIGILL: return "Illegal instruction";
  }
  return "Fatal signal";
}

void WriteReport(int sig, const siginfo_t* info) {
  // The file is created here and not at install, so a run without a crash leaves none. Mode 0600
  // keeps the log lines in it readable by the owner alone.
  const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  Put(fd, g_header, g_headerLength);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  Put(fd, "time: ");
  PutUnsigned(fd, static_cast<unsigned long long>(now.tv_sec), 10);
  Put(fd, "\nsignal: ");
  Put(fd, SignalName(sig));
  Put(fd, "\ndetail: ");
  // Text left by OnTerminate says more than the general meaning of SIGABRT, so it goes first.
  Put(fd, g_detail[0] ? g_detail : SignalMeaning(sig));
  // For these two signals si_addr is the address whose access failed; an abort has no such
  // address.
  if (info && (sig == SIGSEGV || sig == SIGBUS)) {
    Put(fd, "\naddress: 0x");
    PutUnsigned(fd, reinterpret_cast<unsigned long long>(info->si_addr), 16);
  }
  Put(fd, "\n--- stack\n");
  void* frames[64];
  // The symbols are written straight to the descriptor, because the variant that returns strings
  // calls malloc, and the heap may be what broke.
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  const int images = g_imagesCurrent.load();
  if (g_imagesLength[images] > 0) {
    Put(fd, "--- images\n");
    Put(fd, g_images[images], g_imagesLength[images]);
  }
  Put(fd, "--- log\n");
  LogRing::WriteTo(fd);
  // Written last, so a report without this line was cut short.
  Put(fd, "--- end\n");
  ::fsync(fd);
  ::close(fd);
}

// A signal is blocked while its own handler runs, so the raise at the end takes effect on return.
// With the default action back in place, the parent process then sees a death by the original
// signal.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
  // A second writer would truncate the file the first is still filling, so one entry alone may
  // write.
  if (g_handling.fetch_add(1) == 0) {
    WriteReport(sig, info);
  } else {
    // Another thread is writing the report; it ends the process when done.
    for (;;) ::pause();
  }
  // Die of the same signal, as if nobody had caught it.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnTerminate() {
  // Not in a signal handler: the exception's text can be read normally.
  const char* what = "Uncaught exception";
  // Declared outside the try block because "what" points into it and is still read after the catch
  // has ended.
  std::string text;
  if (auto e = std::current_exception()) {
    // Rethrowing is how the type behind an exception_ptr is reached. Something thrown that is not
    // a std::exception keeps the general wording.
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      text = std::string("Uncaught exception: ") + ex.what();
      what = text.c_str();
    } catch (...) {
    }
  }
  // Longer text is cut to 511 characters. Line breaks become spaces below because the report keeps
  // one field to a line.
  std::snprintf(g_detail, sizeof(g_detail), "%s", what);
  for (char& c : g_detail) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Raises SIGABRT, which OnFatalSignal catches and reports with the text just stored.
  std::abort();
}
#endif

std::string RandomHex(size_t digits) {
  std::random_device device;
  // The time makes seeds differ between starts even where random_device repeats its sequence.
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device() ^
                         static_cast<uint64_t>(std::time(nullptr)));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < digits; ++i) out.push_back(kHex[random() % 16]);
  return out;
}

#ifdef BG_CRASH_SIGNALS
// "elf <load address> <size> <build id> <path>" for one loaded image (hex numbers).
int ListImage(dl_phdr_info* info, size_t, void* out) {
  // The string RefreshImages passed in; each call adds at most one line. Returning 0 tells the
  // loader to go on to the next image.
  auto& lines = *static_cast<std::string*>(out);
  // The size is the span over all loadable segments, gaps included: segments at 0 (0x1000 long)
  // and 0x3000 (0x800 long) give 0x3800.
  uintptr_t low = UINTPTR_MAX, high = 0;
  std::string buildId;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) {
      low = std::min<uintptr_t>(low, ph.p_vaddr);
      high = std::max<uintptr_t>(high, ph.p_vaddr + ph.p_memsz);
    } else if (ph.p_type == PT_NOTE && buildId.empty()) {
      const auto* note = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
      size_t offset = 0;
      // Notes lie one after another: a header, a name and a payload, the last two padded to four
      // bytes. With a 12-byte header, the name "GNU" (4 with its null) and a 20-byte id, the
      // payload starts at 16 and the next note at 36.
      while (offset + sizeof(ElfW(Nhdr)) <= ph.p_memsz) {
        ElfW(Nhdr) header;
        std::memcpy(&header, note + offset, sizeof header);
        const size_t name = offset + sizeof header, desc = name + ((header.n_namesz + 3) & ~3u);
        // A payload that would run past the segment ends the walk before its bytes are read.
        if (desc + header.n_descsz > ph.p_memsz) break;
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(note + name, "GNU", 4) == 0) {
          static constexpr char kHex[] = "0123456789abcdef";
          // Each byte gives two digits, high half first, so 0x3f becomes "3f"; at most 64 bytes
          // are taken.
          for (size_t b = 0; b < header.n_descsz && b < 64; ++b) {
            buildId += kHex[note[desc + b] >> 4];
            buildId += kHex[note[desc + b] & 15];
          }
          break;
        }
        offset = desc + ((header.n_descsz + 3) & ~3u);
      }
    }
  }
  // Without a loadable segment low is still the maximum and high is 0, and the image is left out.
  if (high <= low) return 0;
  std::string path = info->dlpi_name ? info->dlpi_name : "";
  if (path.empty()) {
    // The program itself.
    char exe[1024];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
  }
  // A line break in the path would split the entry in two, as the list holds one image to a line.
  if (path.empty() || path.find('\n') != std::string::npos) return 0;
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "elf 0x%llx 0x%llx ",
                static_cast<unsigned long long>(info->dlpi_addr + low), static_cast<unsigned long long>(high - low));
  // A dash stands for a missing build id so that the fields keep their places. The path comes
  // last, since it may contain spaces.
  const std::string line = numbers + (buildId.empty() ? std::string("-") : buildId) + " " + path + "\n";
  // A line that does not fit is dropped whole. This also bounds the copy into the fixed buffer in
  // RefreshImages.
  if (lines.size() + line.size() <= kImagesBytes) lines += line;
  return 0;
}

unsigned long long LoaderAdds() {
  unsigned long long adds = 0;
  dl_iterate_phdr([](dl_phdr_info* info, size_t size, void* out) {
    // The loader passes the size of its own structure; one too short to hold the counter leaves
    // the result at 0.
    if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof(info->dlpi_adds)) {
      *static_cast<unsigned long long*>(out) = info->dlpi_adds;
    }
    return 1;  // the count is the same in every entry
  }, &adds);
  return adds;
}
#endif

#ifndef __EMSCRIPTEN__
// The name gets joined to the report folder. Without a slash, and being neither "." nor "..", it
// can mean nothing but an entry directly inside it.
bool SafeName(const std::string& name) {
  return !name.empty() && name.size() < 200 && name.find('/') == std::string::npos &&
         name != "." && name != "..";
}
#endif

}  // namespace

bool CrashHandler::Install(const std::filesystem::path& folder, std::string_view version,
                           std::string_view platform) {
  // Installing over an active handler would save that handler as the previous one, and Uninstall
  // would then put it back.
  if (g_installed) Uninstall();
#ifdef __EMSCRIPTEN__
  (void)folder;
  const std::string path = "bg.crash.<time>";
  std::memcpy(g_path, path.c_str(), path.size() + 1);
#else
  std::error_code ec;
  // Reports carry the last lines of the log: the folder is the player's alone, like the rest of
  // the data folder (also one an older game made open to all).
  CreateFolders(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  // A failed change of permissions is let pass; what stops the install is a folder that is not
  // there.
  if (!std::filesystem::is_directory(folder, ec)) {
    Log::Error("crash reports: cannot make the folder " + folder.string() + "; crashes will not be reported");
    return false;
  }
  // The time is that of the install; the moment of the crash goes into the report itself. The
  // process id keeps apart two runs started in the same second.
  const std::string path =
      (folder / ("crash-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid()) + ".txt"))
          .string();
  // The terminating null needs a place too, so 4095 characters is the longest path that fits.
  if (path.size() >= sizeof(g_path)) {
    Log::Error("crash reports: the data folder's path is too long; crashes will not be reported");
    return false;
  }
  std::memcpy(g_path, path.c_str(), path.size() + 1);
#endif
  // Cut to 100 characters to bound the header's length; without line breaks a value cannot begin a
  // field of its own.
  auto clean = [](std::string_view v) {
    std::string s(v.substr(0, 100));
    for (char& c : s) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
  };
  const std::string header = std::string(kFirstLine) + "\nevent_id: " + RandomHex(32) +
                             "\nversion: " + clean(version) + "\nplatform: " + clean(platform) + "\n";
  std::memcpy(g_header, header.data(), header.size());
  g_headerLength = header.size();
  g_detail[0] = '\0';
  g_handling = 0;
#ifdef BG_CRASH_SIGNALS
  // The first backtrace loads the unwinder; done now, so that the handler never has to.
  void* warm[4];
  ::backtrace(warm, 4);
  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof(g_altStack);
  ::sigaltstack(&stack, &g_previousStack);
  // SA_ONSTACK selects the stack registered above, which therefore has to come first. SA_RESETHAND
  // restores the default action on entry, so the same fault inside the handler ends the process
  // instead of entering it again. The former actions are saved for Uninstall.
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &g_previous[i]);
  }
  g_previousTerminate = std::set_terminate(OnTerminate);
#endif
  // Makes the first list now, because the handler merely copies what it finds.
  RefreshImages();
#ifdef __EMSCRIPTEN__
  bg_crash_web_install(g_header);
  Log::Info("crash reports: a crash is kept in the browser's storage until the next start");
#else
  Log::Info("crash reports: a crash is written to " + path);
#endif
  g_installed = true;
  return true;
}

void CrashHandler::Uninstall() {
  // Without an install there are no saved actions to put back.
  if (!g_installed) return;
#ifdef BG_CRASH_SIGNALS
  // The handlers go before their alternate stack does, so OnFatalSignal is not left installed
  // without it.
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  ::sigaltstack(&g_previousStack, nullptr);
  std::set_terminate(g_previousTerminate);
#endif
  g_installed = false;
}

bool CrashHandler::Installed() { return g_installed; }

void CrashHandler::RefreshImages() {
#ifdef BG_CRASH_SIGNALS
  const unsigned long long adds = LoaderAdds();
  // The counter grows with loads, so an unload alone does not renew the list. The length test
  // makes the first call build one even if the counter reads 0.
  if (adds == g_imagesAdds && g_imagesLength[g_imagesCurrent.load()] > 0) return;
  std::string lines;
  dl_iterate_phdr(ListImage, &lines);
  // Fills the buffer not in use, text and length first, and switches the index last. Calls must
  // not overlap, since two would fill the same buffer.
  const int next = 1 - g_imagesCurrent.load();
  std::memcpy(g_images[next], lines.data(), lines.size());
  g_imagesLength[next] = lines.size();
  g_imagesCurrent.store(next);
  g_imagesAdds = adds;
#endif
}

std::filesystem::path CrashHandler::ReportPath() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  // The file itself need not exist, as WriteReport creates it at the crash.
  return g_installed ? std::filesystem::path(g_path) : std::filesystem::path();
#endif
}

void CrashHandler::CrashOnPurpose() {
  Log::Warning("crashing on purpose (--crash-on-purpose)");
#ifdef __EMSCRIPTEN__
  // Address 0 is ordinary memory to WebAssembly: a trap is the browser's invalid access.
  __builtin_trap();
#else
  // A store into the first page, which is never mapped, through a volatile pointer, so that
  // the compiler cannot see it coming (and not null, which a sanitizer build stops before).
  static int* volatile target = reinterpret_cast<int*>(16);
  *target = 42;
  std::abort();  // not reached
#endif
}

#ifdef __EMSCRIPTEN__
std::vector<PendingCrashReport> CrashReportStore::Pending(const std::filesystem::path&) const {
  std::vector<PendingCrashReport> out;
  char* keys = bg_crash_web_keys();
  std::string list = keys ? keys : "";
  std::free(keys);
  size_t start = 0;
  // Takes one key per round: for "k1\nk2" end is 2 and then 5, and start moves to 3 and then 6,
  // which ends the loop.
  while (start < list.size() && out.size() < kMaxReports) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    PendingCrashReport report;
    report.name = list.substr(start, end - start);
    start = end + 1;
    char* text = bg_crash_web_get(report.name.c_str(), static_cast<int>(kMaxBytes));
    // An entry that vanished or cannot be read is passed over and does not count towards the
    // limit.
    if (!text) continue;
    std::string value = text;
    std::free(text);
    if (value == "\x01too-large") {
      report.tooLarge = true;
    } else {
      report.text = std::move(value);
    }
    out.push_back(std::move(report));
  }
  return out;
}

bool CrashReportStore::Remove(const std::string& name) const {
  // The prefix keeps other stored data, such as preferences, out of reach. A key that is already
  // gone still counts as removed.
  return name.starts_with("bg.crash.") && bg_crash_web_move(name.c_str(), "") != 0;
}

bool CrashReportStore::KeepAside(const std::string& name, std::string_view why) const {
  if (!name.starts_with("bg.crash.")) return false;
  // One kept per kind: the newest.
  const std::string aside = "bg.crash_aside." + std::string(why);
  return bg_crash_web_move(name.c_str(), aside.c_str()) != 0;
}
#else
std::vector<PendingCrashReport> CrashReportStore::Pending(const std::filesystem::path& ownReport) const {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec), end;
  // A folder filled by something else is looked through only so far.
  for (int seen = 0; !ec && it != end && seen < 256; it.increment(ec), ++seen) {
    const auto& entry = *it;
    const std::string name = entry.path().filename().string();
    // Reports set aside end in ".txt." plus a reason, so this test leaves them out.
    if (!name.starts_with("crash-") || !name.ends_with(".txt")) continue;
    if (!ownReport.empty() && entry.path() == ownReport) continue;
    // Kept apart from ec, so that trouble with one entry does not end the loop.
    std::error_code e2;
    if (!entry.is_regular_file(e2)) continue;
    found.emplace_back(entry.last_write_time(e2), name);
  }
  // Oldest first, and by name where times are equal; a file whose time cannot be read gets the
  // smallest time and leads.
  std::sort(found.begin(), found.end());
  std::vector<PendingCrashReport> out;
  for (const auto& [time, name] : found) {
    if (out.size() >= kMaxReports) break;
    PendingCrashReport report;
    report.name = name;
    std::ifstream in(folder_ / name, std::ios::binary);
    // One byte more than allowed is asked for, which reveals an overlong file without reading all
    // of it: were the limit 1000, a file of 1000 bytes is kept, while one of 1001 or more fills
    // the buffer and is marked too large.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that cannot be opened yields no bytes and is still listed, with empty text.
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (text.size() > kMaxBytes) {
      report.tooLarge = true;
    } else {
      report.text = std::move(text);
    }
    out.push_back(std::move(report));
  }
  return out;
}

bool CrashReportStore::Remove(const std::string& name) const {
  if (!SafeName(name)) return false;
  std::error_code ec;
  // Also false when no such file exists, unlike the browser's version.
  return std::filesystem::remove(folder_ / name, ec);
}

bool CrashReportStore::KeepAside(const std::string& name, std::string_view why) const {
  if (!SafeName(name)) return false;
  const std::string suffix = "." + std::string(why);
  std::error_code ec;
  // Collected first and deleted afterwards, because it is unspecified whether an iterator notices
  // changes made to its folder meanwhile.
  std::vector<std::filesystem::path> older;
  std::filesystem::directory_iterator it(folder_, ec), end;
  for (int seen = 0; !ec && it != end && seen < 256; it.increment(ec), ++seen) {
    // With the reason "bad", "crash-1-2.txt" becomes "crash-1-2.txt.bad", and earlier files with
    // that ending make way for it.
    if (it->path().filename().string().ends_with(".txt" + suffix)) older.push_back(it->path());
  }
  for (const auto& p : older) std::filesystem::remove(p, ec);
  std::filesystem::rename(folder_ / name, folder_ / (name + suffix), ec);
  // A successful rename clears ec, so failed deletions before it do not affect the result.
  return !ec;
}

#endif

}  // namespace bg
