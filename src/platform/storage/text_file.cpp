/*
 * Reads, replaces and appends to files through POSIX calls, and renames damaged ones out of the
 * way. Failures are logged with the path and the errno of the call that failed, which is saved
 * before clean-up calls can overwrite it. Replacing a file depends on a strict order: write a
 * temporary file, sync it, close it, rename it, then sync the folder.
 */
#include "platform/storage/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace bg {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

void LogFailure(std::string_view what, const std::filesystem::path& path, int error) {
  Log::Warning(std::string(what) + " " + path.string() + " failed: " + ErrorText(error));
}

// write may take only part of the data: if 4 of 10 bytes go out, the next round sends the other 6.
// After a failure the bytes already written stay in the file.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes a finished rename survive a power cut on file systems that need it.
void SyncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Not reported, since the rename has already taken effect by now.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) LogFailure("reading", path, errno);
    return std::nullopt;
  }
  std::string contents;
  struct stat info {};
  // The size is only a hint for the reserve; the loop reads until the end, so a file that grows or
  // reports size 0 is still read whole.
  if (::fstat(fd, &info) == 0 && info.st_size > 0)
    contents.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      LogFailure("reading", path, errno);
      ::close(fd);
      return std::nullopt;
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return contents;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view contents, unsigned mode) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  // The process id separates processes and the counter separates calls within one: process 41
  // first writes "a.txt.tmp-41-0". Staying in the target's folder keeps the rename within one file
  // system.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    LogFailure("writing", path, errno);
    return false;
  }
  // Synced before the rename, or after a power cut the new name could point at contents that never
  // reached the disk.
  bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
  int error = errno;
  // A close error counts only when all went well before, so the first cause is the one logged.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    LogFailure("writing", path, error);
    return false;
  }
  SyncFolder(path.parent_path());
  return true;
}

bool AppendTextFile(const std::filesystem::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogFailure("appending to", path, errno);
    return false;
  }
  // Not synced and not atomic: a failure midway can leave part of the text at the end of the file.
  const bool ok = WriteAll(fd, text);
  const int error = errno;
  ::close(fd);
  if (!ok) LogFailure("appending to", path, error);
  return ok;
}

}  // namespace bg

namespace bg {

std::optional<std::filesystem::path> MoveAsideAsDamaged(const std::filesystem::path& path) {
  const DateTime now = Clock::Current().Now();
  char stamp[112];  // room for any int, so the compiler can prove nothing is cut
  std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(),
                now.Day(), now.Hour(), now.Minute(), now.Second());
  std::filesystem::path aside = path;
  aside += stamp;
  struct stat info {};
  // lstat does not follow links, so even a dangling link counts as a taken name. The rename below
  // would otherwise replace an earlier damaged copy.
  for (int n = 2; ::lstat(aside.c_str(), &info) == 0; ++n) {
    aside = path;
    aside += std::string(stamp) + "-" + std::to_string(n);
  }
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    LogFailure("moving aside", path, errno);
    return std::nullopt;
  }
  return aside;
}

}  // namespace bg
