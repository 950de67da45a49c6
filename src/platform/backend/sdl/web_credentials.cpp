// The credential store of the web build. The desktop store encrypts a file with OpenSSL; the
// browser has no file that is private to the game, so on the web the backend session and the
// social token live in memory for the page's session only and are asked for again next time.
#ifdef __EMSCRIPTEN__

#include "platform/core/log.h"
#include "platform/storage/credentials.h"

namespace bg {

namespace {
// Holds the current store as a plain pointer that owns nothing. It is returned by reference so
// that SetCurrent can replace it, and being a local static it is ready at its first use, whatever
// the order of start-up.
CredentialStore*& CurrentStore() {
  static CredentialStore* current = nullptr;
  return current;
}
MemoryCredentialStore& Fallback() {
  static MemoryCredentialStore store;
  return store;
}
}  // namespace

// With no store set, callers get the process-wide memory store, so the reference is valid even
// before a PlatformCredentialStore exists and after it is gone.
CredentialStore& CredentialStore::Current() { return CurrentStore() ? *CurrentStore() : Fallback(); }
void CredentialStore::SetCurrent(CredentialStore* store) { CurrentStore() = store; }

// The value is copied out while the lock is held, so the caller's string stays good when another
// thread sets or deletes the key.
std::optional<std::string> MemoryCredentialStore::Get(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}
// Adds the key or replaces its old value.
bool MemoryCredentialStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[std::string(key)] = std::string(value);
  return true;
}
// Succeeds for a key that is not there as well.
bool MemoryCredentialStore::Delete(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.erase(std::string(key));
  return true;
}
bool MemoryCredentialStore::Has(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.find(key) != values_.end();
}

FileCredentialStore::FileCredentialStore(std::filesystem::path file, std::filesystem::path keyFile, KeyPlace keyPlace)
    : file_(std::move(file)), keyFile_(std::move(keyFile)), keyPlace_(keyPlace) {
  (void)keyPlace_;  // no system store for secrets on the web
  Log::Info("credentials: kept for this page's session only on the web");
}
FileCredentialStore::~FileCredentialStore() = default;
std::filesystem::path FileCredentialStore::DefaultPath() { return "/credentials"; }
std::filesystem::path FileCredentialStore::DefaultKeyPath() { return "/credentials.key"; }
std::optional<std::string> FileCredentialStore::Get(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}
bool FileCredentialStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[std::string(key)] = std::string(value);
  return true;
}
bool FileCredentialStore::Delete(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.erase(std::string(key));
  return true;
}
bool FileCredentialStore::Has(std::string_view key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.find(key) != values_.end();
}
void FileCredentialStore::Load() {}
bool FileCredentialStore::LoadKey(bool) { return false; }
bool FileCredentialStore::Save(const std::map<std::string, std::string, std::less<>>&) { return true; }
void FileCredentialStore::MoveAside(const std::filesystem::path&, std::string_view) {}

// Makes its own memory store the current one for as long as this object lives.
PlatformCredentialStore::PlatformCredentialStore() : store_(std::make_unique<MemoryCredentialStore>()) {
  CredentialStore::SetCurrent(store_.get());
}

// Clears the pointer only if it still points at this object's store, so a store set later stays
// current. This runs before store_ is destroyed, so Current never returns a freed store.
PlatformCredentialStore::~PlatformCredentialStore() {
  if (&CredentialStore::Current() == store_.get()) CredentialStore::SetCurrent(nullptr);
}

}  // namespace bg

#endif
