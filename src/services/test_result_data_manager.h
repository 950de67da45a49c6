#pragma once
// A developer's aid: with isDataPrint set, every won level appends one line (level, score,
// bubbles used) to "Test Result.txt" in the game's data folder, and a summary file
// "Test Result Simple.text" there can be read back. Off, it creates and writes nothing.
// Switched on by --record-test-results or BG_RECORD_TEST_RESULTS=1.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace bg {

class TestResultDataManager final : public Component {
 public:
  static inline TestResultDataManager* Instance = nullptr;
  // The run's setting (the flag or the environment), taken by the component when it is made.
  static bool SwitchedOnForThisRun();
  static void SwitchOnForThisRun(bool on);

  static constexpr size_t kMaxSummaryBytes = 1 << 20;
  static constexpr size_t kMaxEntries = 10000;

  bool isDataPrint = SwitchedOnForThisRun();
  // Set before the component starts (tests); otherwise the game's data folder.
  std::filesystem::path folder;

  std::string path;
  std::string simplePath;
  std::vector<std::string> values;
  std::vector<std::string> levelNumbers;
  std::vector<std::string> printedData;
  int levelNumber = 0;
  int score = 0;
  int usedBubbles = 0;

  void SetLevelNumber(int n) { levelNumber = n; }
  void SetScore(int n) { score = n; }
  void UsedBubbles(int n) { usedBubbles = n; }
  void PrintDataInFile();
  void FetchSimpleData();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace bg
