#ifdef __EMSCRIPTEN__

#include "platform/backend/sdl/web_preferences.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/log.h"

// clang-format off
EM_JS(int, bg_ls_available, (), {
  try { const k = 'bg.__probe'; localStorage.setItem(k, '1'); localStorage.removeItem(k); return 1; }
  catch (e) { return 0; }
});
EM_JS(char*, bg_ls_get, (const char* key), {
  try {
    const v = localStorage.getItem(UTF8ToString(key));
    if (v === null) return 0;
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
EM_JS(int, bg_ls_clear_game, (), {
  try {
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.startsWith('bg.') && !k.startsWith('bg.damaged.')) keys.push(k);
    }
    keys.forEach(k => localStorage.removeItem(k));
    return 1;
  } catch (e) { return 0; }
});
// clang-format on

namespace bg {

namespace {
std::string StorageKey(std::string_view key) { return "bg." + std::string(key); }
}  // namespace

WebPreferences::WebPreferences() {
  persistent_ = bg_ls_available() != 0;
  if (!persistent_) Log::Warning("preferences: the browser refuses local storage; progress lasts this session only");
}

bool WebPreferences::Read(std::string_view key, char& type, std::string& value) {
  std::string stored;
  if (persistent_) {
    char* raw = bg_ls_get(StorageKey(key).c_str());
    if (!raw) return false;
    stored = raw;
    std::free(raw);
  } else {
    auto it = memory_.find(key);
    if (it == memory_.end()) return false;
    stored = it->second;
  }
  bool ok = stored.size() >= 2 && stored[1] == ':' && (stored[0] == 'i' || stored[0] == 'f' || stored[0] == 's');
  if (ok && stored[0] != 's') {
    // Numbers must parse completely.
    const char* begin = stored.c_str() + 2;
    char* end = nullptr;
    errno = 0;
    if (stored[0] == 'i') (void)std::strtoll(begin, &end, 10);
    else (void)std::strtod(begin, &end);
    ok = end && *end == '\0' && end != begin && errno == 0;
  }
  if (!ok) {
    Log::Error("preferences: the stored value of '" + std::string(key) + "' is damaged; kept aside as bg.damaged." +
               std::string(key));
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
  std::string stored = std::string(1, type) + ":" + value;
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

int WebPreferences::GetInt(std::string_view key, int def) {
  char t;
  std::string v;
  if (!Read(key, t, v) || t != 'i') return def;
  long long n = std::strtoll(v.c_str(), nullptr, 10);
  return n < INT32_MIN || n > INT32_MAX ? def : static_cast<int>(n);
}

float WebPreferences::GetFloat(std::string_view key, float def) {
  char t;
  std::string v;
  if (!Read(key, t, v) || t != 'f') return def;
  return std::strtof(v.c_str(), nullptr);
}

std::string WebPreferences::GetString(std::string_view key, std::string_view def) {
  char t;
  std::string v;
  if (!Read(key, t, v) || t != 's') return std::string(def);
  return v;
}

bool WebPreferences::SetInt(std::string_view key, int value) { return Write(key, 'i', std::to_string(value)); }

bool WebPreferences::SetFloat(std::string_view key, float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
  return Write(key, 'f', buf);
}

bool WebPreferences::SetString(std::string_view key, std::string_view value) {
  return Write(key, 's', std::string(value));
}

bool WebPreferences::HasKey(std::string_view key) {
  char t;
  std::string v;
  return Read(key, t, v);
}

bool WebPreferences::DeleteKey(std::string_view key) {
  if (!persistent_) {
    memory_.erase(std::string(key));
    return true;
  }
  return bg_ls_remove(StorageKey(key).c_str()) != 0;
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
