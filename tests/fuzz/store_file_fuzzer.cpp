// The preferences store opened on any bytes as its file: never a crash, a hang or undefined
// behaviour; it always opens to a store that reads and writes, and a damaged file is kept
// aside exactly as it was found.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/preferences.h"

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bg::Log::SetSink([](bg::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "bg-store-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 0;
  const std::filesystem::path folder = pattern;
  const std::filesystem::path file = folder / "preferences.db";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  {
    bg::SqlitePreferences store(file);
    (void)store.GetInt("num_lives", 5);
    (void)store.GetString("PlayerData", "");
    (void)store.GetFloat("scrolled_height", 0);
    if (!store.SetInt("num_coins", 7) || store.GetInt("num_coins", 0) != 7) std::abort();
    const bg::StoreCondition condition = store.Condition();
    if (condition.state == bg::StoreCondition::State::Recovered &&
        ReadAll(condition.keptAside) != bytes) {
      std::abort();  // the copy kept aside must be the file as it was found
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
