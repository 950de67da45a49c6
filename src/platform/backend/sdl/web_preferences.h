#pragma once
// The preferences store of the web build: the browser's local storage, one entry a key
// ("bg.<key>" = "i:<int>", "f:<float>" or "s:<text>"). Local storage writes are synchronous,
// so a value is stored when Set returns; a batch goes through one entry first (see Commit). An entry that is not in that form (damaged, or
// written by something else) is copied aside to "bg.damaged.<key>", reported in the log, and
// reads as missing; it is never silently dropped. A value kept in another type is read as the
// other stores read it (see PreferencesStore). Without local storage (a private window
// that refuses it) the values of this session are kept in memory and the log says so.

#ifdef __EMSCRIPTEN__

#include <map>
#include <string>

#include "platform/storage/preferences.h"

namespace bg {

class WebPreferences final : public PreferencesStore {
 public:
  WebPreferences();
  int GetInt(std::string_view key, int defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  bool SetInt(std::string_view key, int value) override;
  bool SetFloat(std::string_view key, float value) override;
  bool SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  bool DeleteKey(std::string_view key) override;
  bool DeleteAll() override;
  bool Commit(const PreferenceBatch& batch) override;
  StoreCondition Condition() const override { return condition_; }
  bool IsPersistent() const { return persistent_; }

 private:
  // The stored form of a key, or false when it is missing or damaged.
  bool Read(std::string_view key, char& type, std::string& value);
  bool Write(std::string_view key, char type, const std::string& value);
  std::optional<PreferenceBatch::Value> ReadValue(std::string_view key);
  template <typename T>
  T Get(std::string_view key, T defaultValue);
  bool persistent_ = false;
  StoreCondition condition_;
  std::map<std::string, std::string, std::less<>> memory_;  // when local storage is refused
};

}  // namespace bg

#endif
