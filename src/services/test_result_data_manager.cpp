/*
 * Keeps a text log of level results and reads a separate summary file back into lists. Start
 * settles both paths and creates the files, and it does so only for the registered instance with
 * recording on. The other operations take an empty path as the sign that this never happened and
 * do nothing. The setters only store numbers, so they must be called before PrintDataInFile writes
 * the line.
 */
#include "services/test_result_data_manager.h"

#include <chrono>
#include <ctime>
#include <fstream>

#include "platform/core/clock.h"
#include "platform/core/environment.h"
#include "platform/core/log.h"
#include "platform/storage/data_folder.h"

namespace bg {

namespace {
int g_switch = -1;  // -1: not decided yet, read from the environment

// One "*"-separated entry of the summary: the level before the first "#", the rest after it.
void SplitEntry(std::string_view entry, std::vector<std::string>& levels, std::vector<std::string>& data) {
  // "5#1200" gives level "5" and data "1200". Only the first "#" splits, so later ones stay in the
  // data; without one the whole entry is the level and the data is empty.
  const size_t hash = entry.find('#');
  levels.emplace_back(entry.substr(0, hash));
  data.emplace_back(hash == std::string_view::npos ? std::string_view() : entry.substr(hash + 1));
}

// The usual date-and-time text of the system ("Fri Dec 25 05:20:00 2026") for a local time.
std::string DateText(DateTime local) {
  namespace ch = std::chrono;
  const ch::year_month_day day{ch::year{local.Year()}, ch::month{static_cast<unsigned>(local.Month())},
                               ch::day{static_cast<unsigned>(local.Day())}};
  std::tm parts{};
  // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
  parts.tm_year = local.Year() - 1900;
  parts.tm_mon = local.Month() - 1;
  parts.tm_mday = local.Day();
  parts.tm_hour = local.Hour();
  parts.tm_min = local.Minute();
  parts.tm_sec = local.Second();
  // strftime prints the weekday it is given and does not work it out from the date, so it is
  // computed here.
  parts.tm_wday = static_cast<int>(ch::weekday{ch::sys_days{day}}.c_encoding());
  char text[128];
  std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &parts);
  return text;
}
}  // namespace

bool TestResultDataManager::SwitchedOnForThisRun() {
  // The environment is read at most once; an earlier SwitchOnForThisRun settles the value and it
  // is then not consulted.
  if (g_switch < 0) {
    g_switch = EnvironmentValue("BG_RECORD_TEST_RESULTS") == "1" ? 1 : 0;
  }
  return g_switch == 1;
}

void TestResultDataManager::SwitchOnForThisRun(bool on) { g_switch = on ? 1 : 0; }

void TestResultDataManager::Awake() {
  if (!Instance) Instance = this;
}

void TestResultDataManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TestResultDataManager::Start() {
  if (Instance != this || !isDataPrint) return;
  const std::filesystem::path where = folder.empty() ? PersistentDataPath() : folder;
  path = (where / "Test Result.txt").string();
  simplePath = (where / "Test Result Simple.text").string();
  std::error_code ec;
  // The date heading is written only when the file is created, so later runs append below the
  // first run's heading.
  if (!std::filesystem::exists(path, ec)) {
    std::ofstream out(path, std::ios::binary);
    out << "Date : " << DateText(Clock::Current().Now()) << "\n ----------------- \n\n";
    if (!out) Log::Error("test results: cannot write " + path);
  }
  if (!std::filesystem::exists(simplePath, ec)) {
    std::ofstream out(simplePath, std::ios::binary);
    if (!out) Log::Error("test results: cannot write " + simplePath);
  }
}

void TestResultDataManager::PrintDataInFile() {
  if (!isDataPrint || path.empty()) return;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << "Level-  " << levelNumber << "::  Score-  " << score << "::  usedBubbles-  " << usedBubbles << "\n\n";
  if (!out) Log::Error("test results: cannot append to " + path);
}

void TestResultDataManager::FetchSimpleData() {
  if (simplePath.empty()) return;
  std::ifstream in(simplePath, std::ios::binary);
  // One byte more than the limit is requested, so a file of exactly 1 MiB passes and a longer one
  // is noticed without reading it all.
  std::string text(kMaxSummaryBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (text.size() > kMaxSummaryBytes) {
    Log::Error("test results: " + simplePath + " is over 1 MiB; only its first 1 MiB is read");
    text.resize(kMaxSummaryBytes);
  }
  // The three lists are refilled together and share an index: entry i of values is split into
  // levelNumbers[i] and printedData[i].
  values.clear();
  levelNumbers.clear();
  printedData.clear();
  size_t start = 0;
  while (values.size() < kMaxEntries) {
    const size_t star = text.find('*', start);
    // Text after the last "*" is also an entry, so "1#50*2#70*" yields three, the last empty, and
    // an empty file yields one.
    values.push_back(text.substr(start, star == std::string::npos ? std::string::npos : star - start));
    SplitEntry(values.back(), levelNumbers, printedData);
    if (star == std::string::npos) break;
    start = star + 1;
  }
}

}  // namespace bg
