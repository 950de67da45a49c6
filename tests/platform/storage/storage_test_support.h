/*
 * Each helper ties a side effect to its own lifetime: the constructor makes a folder or swaps the
 * log sink, and the destructor undoes it.
 */
#pragma once
// Small helpers for the storage tests: a private temporary folder and a log capture.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace bg::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bg-storage-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so pattern then holds the real name. On
    // failure path_ stays empty and operator/ yields a bare relative name.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // With an error_code, remove_all reports failure instead of throwing, which would end the
    // process from a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Names in the folder starting with `prefix`.
  std::vector<std::string> Find(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    // The sink keeps this object's address, hence the deleted copies; nested captures must end in
    // reverse order.
    old_ = Log::SetSink([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { Log::SetSink(std::move(old_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  std::string All() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all;
  }

 private:
  Log::Sink old_;
  std::vector<std::string> lines_;
};

}  // namespace bg::testing
