// Writes preferences as fast as it can and acknowledges each write on stdout once it returned:
//   prefs_writer_helper <database file> <first write number> <number of writes> [batch]
// The crash test kills this process at random moments and checks every acknowledged write.
// With "batch", each write number is one batch of several keys (see CrashBatch).

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/storage/preferences.h"
#include "prefs_crash_record.h"

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string_view(argv[4]) == "batch")) {
    std::fprintf(stderr, "usage: %s <database file> <first write> <writes> [batch]\n", argv[0]);
    return 2;
  }
  const bool batches = argc == 5;
  const int first = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  bg::SqlitePreferences store(argv[1]);
  if (!store.IsPersistent()) return 3;
  for (int i = first; i < first + count; ++i) {
    if (batches) {
      if (!store.Commit(bg::testing::CrashBatch(i))) return 4;
      std::printf("ack %d\n", i);
      std::fflush(stdout);
      continue;
    }
    if (!store.SetInt(bg::testing::CrashIntKey(i), i)) return 4;
    if (!store.SetString(bg::testing::CrashStringKey(i), bg::testing::CrashStringValue(i)))
      return 4;
    std::printf("ack %d\n", i);
    std::fflush(stdout);
  }
  return 0;
}
