#pragma once
// The values written by prefs_writer_helper and checked by the crash test. A string value
// carries its own write number and a checksum, so a torn or mixed-up value is caught.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/preferences.h"

namespace bg::testing {

inline constexpr int kCrashIntKeys = 50;
inline constexpr int kCrashStringKeys = 10;

inline std::string CrashIntKey(int i) { return "k" + std::to_string(i % kCrashIntKeys); }
inline std::string CrashStringKey(int i) { return "s" + std::to_string(i % kCrashStringKeys); }

inline uint32_t Fnv1a(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// "i=<n>;<500..3500 letters that depend on n>;sum=<checksum of everything before ';sum='>"
inline std::string CrashStringValue(int i) {
  std::string value = "i=" + std::to_string(i) + ";";
  const int length = 500 + (i * 7919) % 3000;
  uint32_t state = static_cast<uint32_t>(i) * 2654435761u + 1;
  for (int n = 0; n < length; ++n) {
    state = state * 1103515245u + 12345u;
    value.push_back(static_cast<char>('a' + (state >> 16) % 26));
  }
  return value + ";sum=" + std::to_string(Fnv1a(value));
}

// The write number of an intact value, or nullopt for a torn or malformed one.
inline std::optional<int> CrashStringNumber(std::string_view value) {
  const size_t sum = value.rfind(";sum=");
  if (value.rfind("i=", 0) != 0 || sum == std::string_view::npos) return std::nullopt;
  if (std::to_string(Fnv1a(value.substr(0, sum))) != value.substr(sum + 5)) return std::nullopt;
  const int number = std::stoi(std::string(value.substr(2)));
  if (CrashStringValue(number) != value) return std::nullopt;
  return number;
}

// Write number `i` as one batch: the int and string keys of `i`, plus "pair_count" = i and
// "pair_text" = "<i>" that always change together, and the delete of last number's marker.
inline PreferenceBatch CrashBatch(int i) {
  PreferenceBatch batch;
  batch.SetInt(CrashIntKey(i), i)
      .SetString(CrashStringKey(i), CrashStringValue(i))
      .SetInt("pair_count", i)
      .DeleteKey("marker_" + std::to_string(i - 1))
      .SetString("pair_text", std::to_string(i))
      .SetFloat("marker_" + std::to_string(i), static_cast<float>(i));
  return batch;
}

}  // namespace bg::testing
