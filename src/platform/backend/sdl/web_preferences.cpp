/*
 * Keeps typed preferences as text entries in the browser's local storage, or in a map when the
 * storage is refused. The constructor chooses between the two and finishes an interrupted batch
 * before any value can be read. Typed getters go through Get, ReadValue and Read, which checks the
 * stored form; setters go through Write, and Commit sends many changes as one journal. The small
 * JavaScript functions catch storage exceptions and report them as return codes.
 */
#ifdef __EMSCRIPTEN__

#include "platform/backend/sdl/web_preferences.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

// clang-format off
EM_JS(int, bg_ls_available, (), {
  try { const k = 'bg.__probe'; localStorage.setItem(k, '1'); localStorage.removeItem(k); return 1; }
  catch (e) { return 0; }
});
// Returns a string allocated on the program's heap, which the caller must free. A missing entry
// and a failed read both give a null pointer.
EM_JS(char*, bg_ls_get, (const char* key), {
  try {
    const v = localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
    // Counts UTF-8 bytes, not characters, plus one for the closing zero: "é" needs 3.
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) { return 0; }
});
EM_JS(int, bg_ls_set, (const char* key, const char* value), {
  try { localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; }
  catch (e) { return 0; }
});
EM_JS(int, bg_ls_remove, (const char* key), {
  try { localStorage.removeItem(UTF8ToString(key)); return 1; } catch (e) { return 0; }
});
// Removes only entries starting with "bg.", since other scripts of the same origin may share the
// storage, and leaves the damaged values that were set aside.
EM_JS(int, bg_ls_clear_game, (), {
  try {
    // The keys are collected first because removing an entry while walking by index would shift
    // the rest and skip some.
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.startsWith('bg.') && !k.startsWith('bg.damaged.')) keys.push(k);
    }
    keys.forEach(k => localStorage.removeItem(k));
    return 1;
  } catch (e) { return 0; }
});
// A batch is one write of the entry "bg.__batch" (a JSON list of [entry, stored form or null to
// delete]); that write is what makes it count. The entries are then written and the batch
// entry removed. If the page dies in between, the batch entry is replayed when the game starts
// again. If an entry cannot be written (storage full), the old values are put back.
EM_JS(int, bg_ls_commit, (const char* journal), {
  const text = UTF8ToString(journal);
  const writes = JSON.parse(text);
  const old = writes.map(w => [w[0], localStorage.getItem(w[0])]);
  try { localStorage.setItem('bg.__batch', text); } catch (e) { return 0; }
  try {
    writes.forEach(w => w[1] === null ? localStorage.removeItem(w[0]) : localStorage.setItem(w[0], w[1]));
  } catch (e) {
    try {
      // New entries are deleted before the old values go back, to free the room those values need.
      old.forEach(w => { if (w[1] === null) localStorage.removeItem(w[0]); });
      old.forEach(w => { if (w[1] !== null) localStorage.setItem(w[0], w[1]); });
      localStorage.removeItem('bg.__batch');
    } catch (e2) {}
    return 0;
  }
  localStorage.removeItem('bg.__batch');
  return 1;
});
// Returns 1 when a batch was finished, 0 when there was none and -1 on failure. Entries hold whole
// values, so writing again those that were already stored does no harm.
EM_JS(int, bg_ls_replay, (), {
  try {
    const text = localStorage.getItem('bg.__batch');
    if (text === null) return 0;
    // If a write throws here, the batch entry is not removed and the next start tries again.
    JSON.parse(text).forEach(w => w[1] === null ? localStorage.removeItem(w[0]) : localStorage.setItem(w[0], w[1]));
    localStorage.removeItem('bg.__batch');
    return 1;
  } catch (e) { return -1; }
});
// clang-format on

namespace bg {

namespace {
std::string StorageKey(std::string_view key) { return "bg." + std::string(key); }
std::string StoredForm(char type, std::string_view value) {
  return std::string(1, type) + ":" + std::string(value);
}
// Nine significant digits are enough to read back exactly the same float: 0.1f becomes
// "0.100000001".
std::string FloatText(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return buf;
}
}  // namespace

WebPreferences::WebPreferences() {
  persistent_ = bg_ls_available() != 0;
  if (!persistent_) {
    Log::Warning("preferences: the browser refuses local storage; progress lasts this session only");
    condition_.state = StoreCondition::State::MemoryOnly;
    return;
  }
  const int replayed = bg_ls_replay();
  if (replayed > 0) Log::Info("preferences: finished a batch of writes that was cut short");
  if (replayed < 0) Log::Error("preferences: a batch of writes that was cut short cannot be finished");
}

// Splits a stored entry into its type letter and text, so "i:42" gives 'i' and "42". A damaged
// entry is moved aside during the read, so even a lookup can change the storage and condition_.
bool WebPreferences::Read(std::string_view key, char& type, std::string& value) {
  std::string stored;
  if (persistent_) {
    char* raw = bg_ls_get(StorageKey(key).c_str());
    if (!raw) return false;
    stored = raw;
    std::free(raw);
  } else {
    // The map uses the bare key; the "bg." prefix belongs to local storage only.
    auto it = memory_.find(key);
    if (it == memory_.end()) return false;
    stored = it->second;
  }
  // Two characters are enough: "s:" is a valid empty text.
  bool ok = stored.size() >= 2 && stored[1] == ':' && (stored[0] == 'i' || stored[0] == 'f' || stored[0] == 's');
  if (ok && stored[0] != 's') {
    // Numbers must parse completely.
    const char* begin = stored.c_str() + 2;
    char* end = nullptr;
    // The parsers set errno on overflow but never clear it, so an old error would make a good
    // number look damaged.
    errno = 0;
    if (stored[0] == 'i') (void)std::strtoll(begin, &end, 10);
    else (void)std::strtod(begin, &end);
    // Rejects "i:" (no digits), "i:12x" (text left over) and numbers out of the parser's range.
    ok = end && *end == '\0' && end != begin && errno == 0;
  }
  if (!ok) {
    Log::Error("preferences: the stored value of '" + std::string(key) + "' is damaged; kept aside as bg.damaged." +
               std::string(key));
    condition_.state = StoreCondition::State::Recovered;
    condition_.keptAside = "bg.damaged." + std::string(key);
    if (persistent_) {
      bg_ls_set(("bg.damaged." + std::string(key)).c_str(), stored.c_str());
      bg_ls_remove(StorageKey(key).c_str());
    } else {
      memory_.erase(std::string(key));
    }
    return false;
  }
  type = stored[0];
  value = stored.substr(2);
  return true;
}

bool WebPreferences::Write(std::string_view key, char type, const std::string& value) {
  const std::string stored = StoredForm(type, value);
  if (!persistent_) {
    memory_[std::string(key)] = stored;
    return true;
  }
  if (!bg_ls_set(StorageKey(key).c_str(), stored.c_str())) {
    Log::Error("preferences: cannot store '" + std::string(key) + "' (storage full?)");
    return false;
  }
  return true;
}

// Gives the value in the type it was stored in; conversion to the type asked for is left to Get.
std::optional<PreferenceBatch::Value> WebPreferences::ReadValue(std::string_view key) {
  char type = 0;
  std::string text;
  if (!Read(key, type, text)) return std::nullopt;
  if (type == 'i') {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    // Read accepts 64-bit integers, so 3000000000 gets this far; it is passed on as text because
    // it does not fit an int.
    if (n < INT32_MIN || n > INT32_MAX) return PreferenceBatch::Value(text);  // never wrapped
    return PreferenceBatch::Value(static_cast<int>(n));
  }
  if (type == 'f') return PreferenceBatch::Value(std::strtof(text.c_str(), nullptr));
  return PreferenceBatch::Value(std::move(text));
}

template <typename T>
T WebPreferences::Get(std::string_view key, T defaultValue) {
  const std::optional<PreferenceBatch::Value> stored = ReadValue(key);
  if (!stored) return defaultValue;
  // The callback lets ReadStoredAs store a value under the same key in the type asked for, through
  // the matching setter.
  return ReadStoredAs(key, *stored, std::move(defaultValue), [&](const T& value) {
    if constexpr (std::is_same_v<T, int>) SetInt(key, value);
    else if constexpr (std::is_same_v<T, float>) SetFloat(key, value);
    else SetString(key, value);
  });
}

int WebPreferences::GetInt(std::string_view key, int def) { return Get(key, def); }

float WebPreferences::GetFloat(std::string_view key, float def) { return Get(key, def); }

std::string WebPreferences::GetString(std::string_view key, std::string_view def) {
  return Get(key, std::string(def));
}

bool WebPreferences::SetInt(std::string_view key, int value) { return Write(key, 'i', std::to_string(value)); }

bool WebPreferences::SetFloat(std::string_view key, float value) {
  return Write(key, 'f', FloatText(value));
}

bool WebPreferences::SetString(std::string_view key, std::string_view value) {
  return Write(key, 's', std::string(value));
}

// Goes through Read, so a damaged entry counts as missing and is set aside here too.
bool WebPreferences::HasKey(std::string_view key) {
  char t;
  std::string v;
  return Read(key, t, v);
}

// Deleting a key that does not exist also succeeds.
bool WebPreferences::DeleteKey(std::string_view key) {
  if (!persistent_) {
    memory_.erase(std::string(key));
    return true;
  }
  return bg_ls_remove(StorageKey(key).c_str()) != 0;
}

// Builds a journal such as [["bg.a","i:5"],["bg.b",null]], where null deletes the entry, and hands
// it over in one call. In memory the changes are applied directly in the loop and no journal is
// sent.
bool WebPreferences::Commit(const PreferenceBatch& batch) {
  if (batch.Empty()) return true;
  nlohmann::json writes = nlohmann::json::array();
  for (const PreferenceBatch::Write& write : batch.Writes()) {
    std::string stored;
    if (const int* i = std::get_if<int>(&write.value)) {
      stored = StoredForm('i', std::to_string(*i));
    } else if (const float* f = std::get_if<float>(&write.value)) {
      stored = StoredForm('f', FloatText(*f));
    } else if (const std::string* text = std::get_if<std::string>(&write.value)) {
      stored = StoredForm('s', *text);
    }
    // An empty variant means delete; stored is then left empty and not used.
    const bool remove = std::holds_alternative<std::monostate>(write.value);
    if (!persistent_) {
      if (remove) memory_.erase(write.key);
      else memory_[write.key] = stored;
      continue;
    }
    writes.push_back({StorageKey(write.key), remove ? nlohmann::json() : nlohmann::json(stored)});
  }
  if (!persistent_) return true;
  // By default dump throws on text that is not valid UTF-8; with replace, the bad bytes become the
  // replacement character and the batch still goes through.
  const std::string journal = writes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!bg_ls_commit(journal.c_str())) {
    Log::Error("preferences: cannot store a batch of " + std::to_string(batch.Size()) + " from '" +
               batch.Writes().front().key + "' (storage full?)");
    return false;
  }
  return true;
}

bool WebPreferences::DeleteAll() {
  if (!persistent_) {
    memory_.clear();
    return true;
  }
  return bg_ls_clear_game() != 0;
}

}  // namespace bg

#endif
