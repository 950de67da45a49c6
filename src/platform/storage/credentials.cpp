/*
 * Keeps named secrets in a map in memory or in an encrypted file, and gives the program one
 * current store through an atomic pointer. The file store decrypts its file once, in its
 * constructor, and lookups then read only the map. A change is made on a copy of the map; the copy
 * is serialized, encrypted and written, and only a successful write makes it the live map. The key
 * is fetched when first needed, from the secret service or a key file, and is then kept until
 * destruction. Get, Set, Delete and Has lock the store's mutex; the helpers they call do not.
 */
#include "platform/storage/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/log.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/secret_service.h"
#include "platform/storage/text_file.h"

namespace bg {

// ---------------------------------------------------------------------------------------------
// Current store

namespace {

std::atomic<CredentialStore*>& CurrentStore() {
  static std::atomic<CredentialStore*> store{nullptr};
  return store;
}

}  // namespace

CredentialStore& CredentialStore::Current() {
  // The acquire pairs with the release in SetCurrent, so a thread that sees the pointer also sees
  // the store behind it fully constructed.
  if (CredentialStore* store = CurrentStore().load(std::memory_order_acquire)) return *store;
  // Entries written here are not carried over when a store is set later.
  static MemoryCredentialStore fallback;
  static std::once_flag warned;
  std::call_once(warned, [] {
    Log::Warning("credential store: none set; credentials are kept for this session only");
  });
  return fallback;
}

// Swaps only the pointer: a reference obtained earlier from Current still names the old store,
// which must outlive its users.
void CredentialStore::SetCurrent(CredentialStore* store) {
  CurrentStore().store(store, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// MemoryCredentialStore

std::optional<std::string> MemoryCredentialStore::Get(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // The copy is made while the lock is held, so a later Set or Delete cannot disturb the result.
  return it->second;
}

bool MemoryCredentialStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemoryCredentialStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  // The transparent comparator lets find take a string_view without building a string. An absent
  // key still counts as deleted.
  const auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return true;
}

bool MemoryCredentialStore::Has(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

// ---------------------------------------------------------------------------------------------
// FileCredentialStore
//
// File layout: "BGCS", a version byte (1), a 12-byte nonce, the ciphertext, a 16-byte tag. The
// first five bytes are authenticated too. The plaintext is a list of entries, each a key and a
// value with 32-bit little-endian lengths; the layout takes any bytes, unlike JSON.

namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

constexpr char kMagic[4] = {'B', 'G', 'C', 'S'};
constexpr unsigned char kVersion = 1;
// 4 magic bytes plus the version byte make 5; Encrypt and Decrypt both feed exactly these to the
// cipher as additional data.
constexpr size_t kHeaderSize = sizeof kMagic + 1;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;

// Wipes secrets from memory once they are no longer needed.
class Wiped {
 public:
  std::string bytes;
  Wiped() = default;
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  ~Wiped() {
    // A plain memset just before the memory is freed may be optimized away; OPENSSL_cleanse is
    // not.
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

// Frees the context on every way out. Allocation can fail and leave ctx null, so users test it
// before the first call; freeing null does nothing.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Writes the low 32 bits of n, lowest byte first: 300 is 0x12c and becomes 2c 01 00 00.
void PutLength(std::string& out, size_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

void Serialize(const Entries& entries, std::string& out) {
  for (const auto& [key, value] : entries) {
    PutLength(out, key.size());
    out += key;
    PutLength(out, value.size());
    out += value;
  }
}

// Reads what Serialize wrote, consuming the input from the front. Empty input is a valid empty
// list. On false, entries may already hold the fields read before the bad one, so the caller must
// discard them.
bool Deserialize(std::string_view in, Entries& entries) {
  const auto take = [&](std::string& field) {
    if (in.size() < 4) return false;
    size_t n = 0;
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into the
    // higher bits. 2c 01 00 00 gives 0x2c + 1 * 256 = 300.
    for (int i = 0; i < 4; ++i)
      n |= static_cast<size_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    // Compares with what is left after the length field, so a length that runs past the end is
    // refused before anything is copied.
    if (in.size() < n) return false;
    field.assign(in.substr(0, n));
    in.remove_prefix(n);
    return true;
  };
  while (!in.empty()) {
    std::string key;
    std::string value;
    if (!take(key) || !take(value)) return false;
    entries.insert_or_assign(std::move(key), std::move(value));
  }
  return true;
}

// Builds the whole file image in one buffer, with the cipher writing straight into it. On false
// the buffer holds a partial image that must not be written. An empty plaintext still gives a
// valid file of 5 + 12 + 16 = 33 bytes.
bool Encrypt(const std::string& key, const std::string& plaintext, std::string& file) {
  unsigned char nonce[kNonceSize];
  if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
  file.assign(kMagic, sizeof kMagic);
  file.push_back(static_cast<char>(kVersion));
  file.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
  // The ciphertext starts at 5 + 12 = 17. GCM keeps the plaintext's length, so the tag begins
  // plaintext.size() bytes later.
  const size_t cipherStart = file.size();
  file.resize(cipherStart + plaintext.size() + kTagSize);
  auto* out = reinterpret_cast<unsigned char*>(file.data());

  CipherContext c;
  int length = 0;
  int finalLength = 0;
  // The order matters: cipher first, then nonce length, then key and nonce, then the header with a
  // null output, which marks it as authenticated but not encrypted. The tag exists only after the
  // final call.
  const bool ok = c.ctx &&
                  EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, Bytes(key), nonce) == 1 &&
                  EVP_EncryptUpdate(c.ctx, nullptr, &length, out, kHeaderSize) == 1 &&
                  EVP_EncryptUpdate(c.ctx, out + cipherStart, &length, Bytes(plaintext),
                                    static_cast<int>(plaintext.size())) == 1 &&
                  EVP_EncryptFinal_ex(c.ctx, out + cipherStart + length, &finalLength) == 1 &&
                  static_cast<size_t>(length + finalLength) == plaintext.size() &&
                  EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                                      out + cipherStart + plaintext.size()) == 1;
  return ok;
}

// False when the file is not ours, was changed, or belongs to another key.
bool Decrypt(const std::string& key, const std::string& file, std::string& plaintext) {
  // Fewer than 33 bytes cannot hold header, nonce and tag; without this check the subtraction for
  // cipherSize would wrap around.
  if (file.size() < kHeaderSize + kNonceSize + kTagSize) return false;
  if (file.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) return false;
  if (static_cast<unsigned char>(file[sizeof kMagic]) != kVersion) return false;
  const unsigned char* in = Bytes(file);
  const unsigned char* nonce = in + kHeaderSize;
  const unsigned char* cipher = nonce + kNonceSize;
  const size_t cipherSize = file.size() - kHeaderSize - kNonceSize - kTagSize;
  // A copy, because the control call takes a non-const pointer while the file is const.
  std::string tag(file, file.size() - kTagSize);
  plaintext.assign(cipherSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plaintext.data());

  CipherContext c;
  int length = 0;
  int finalLength = 0;
  // Plaintext is written to the output before the tag is compared in the final call, so its
  // contents mean nothing unless this returns true.
  return c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
         EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, Bytes(key), nonce) == 1 &&
         EVP_DecryptUpdate(c.ctx, nullptr, &length, in, kHeaderSize) == 1 &&
         EVP_DecryptUpdate(c.ctx, out, &length, cipher, static_cast<int>(cipherSize)) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, out + length, &finalLength) == 1;
}

// Files that hold secrets must not be readable by others; repair a loosened mode.
void KeepPrivate(const std::filesystem::path& path) {
  struct stat info {};
  // 077 covers all group and other bits: 0644 leaves 044 and is repaired, 0600 leaves 0 and is
  // untouched.
  if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    Log::Warning("credential store: " + path.string() + " was readable by others; made it private");
    ::chmod(path.c_str(), 0600);
  }
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path file, std::filesystem::path keyFile, KeyPlace keyPlace)
    : file_(std::move(file)), keyFile_(std::move(keyFile)), keyPlace_(keyPlace) {
  // Runs without the mutex, as no other thread can hold this object yet.
  Load();
}

// Wipes the key and the values; entry names are not treated as secret and also appear in log
// lines.
FileCredentialStore::~FileCredentialStore() {
  if (!key_.empty()) OPENSSL_cleanse(key_.data(), key_.size());
  for (auto& [name, value] : values_) {
    if (!value.empty()) OPENSSL_cleanse(value.data(), value.size());
  }
}

std::filesystem::path FileCredentialStore::DefaultPath() {
  return PersistentDataPath() / "credentials.bin";
}

std::filesystem::path FileCredentialStore::DefaultKeyPath() {
  return PersistentDataPath() / "credentials.key";
}

void FileCredentialStore::MoveAside(const std::filesystem::path& path, std::string_view why) {
  const std::optional<std::filesystem::path> aside = MoveAsideAsDamaged(path);
  Log::Error("credential store: " + path.string() + " " + std::string(why) +
             "; stored credentials read as empty" +
             (aside ? " (kept as " + aside->string() + ")" : std::string()));
}

namespace {

// Gives two lower-case digits a byte, so a 32-byte key becomes 64 characters of text. The unsigned
// loop variable keeps the table index within 0 to 15.
std::string ToHex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Accepts only what ToHex produces: an odd length, an upper-case digit or any other character
// gives nullopt. "2f" becomes 2 * 16 + 15 = 47.
std::optional<std::string> FromHex(std::string_view hex) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace

// Sets key_ and returns true only when the service holds the key. On false key_ is unchanged and
// LoadKey goes on with the key file.
bool FileCredentialStore::LoadKeyFromSecretService(bool create) {
  // The absolute, normalized path gives the same item name whatever the working directory or
  // spelling, and separate files get separate keys.
  const std::string item = "credential key of " + std::filesystem::absolute(file_).lexically_normal().string();
  Wiped hex;
  switch (secret_service::Lookup(item, &hex.bytes)) {
    case secret_service::Result::Unavailable: return false;
    case secret_service::Result::Found:
      if (std::optional<std::string> key = FromHex(hex.bytes); key && key->size() == kKeySize) {
        key_ = std::move(*key);
        std::error_code ec;
        // remove returns true only if a file was there, so the line is logged once rather than at
        // every start. The error code form keeps a failure from throwing.
        if (std::filesystem::remove(keyFile_, ec)) Log::Info("credential store: its key is in the secret service; the key file is gone");
        return true;
      }
      Log::Error("credential store: the secret service holds no valid key; using the key file");
      return false;
    case secret_service::Result::Missing: break;
  }
  // The key of an older game's key file moves over; otherwise a new one is made.
  std::string key;
  std::optional<std::string> stored = ReadTextFile(keyFile_);
  if (stored && stored->size() == kKeySize) {
    key = std::move(*stored);
  } else {
    if (stored) OPENSSL_cleanse(stored->data(), stored->size());
    if (!create) return false;
    key.assign(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) return false;
  }
  std::string text = ToHex(key);
  // The key file is removed only after the service has accepted the key; until then it may be the
  // only copy.
  const bool kept = secret_service::Store(item, "Bubble Grove login", text);
  OPENSSL_cleanse(text.data(), text.size());
  if (!kept) {
    OPENSSL_cleanse(key.data(), key.size());
    return false;
  }
  key_ = std::move(key);
  std::error_code ec;
  std::filesystem::remove(keyFile_, ec);
  return true;
}

// Tries the key in memory, then the secret service if allowed, then the key file, and makes a new
// key last and only when create is set.
bool FileCredentialStore::LoadKey(bool create) {
  if (!key_.empty()) return true;
  if (keyPlace_ == KeyPlace::SystemSecretsOrFile && LoadKeyFromSecretService(create)) return true;
  if (std::optional<std::string> stored = ReadTextFile(keyFile_)) {
    if (stored->size() == kKeySize) {
      KeepPrivate(keyFile_);
      key_ = std::move(*stored);
      return true;
    }
    OPENSSL_cleanse(stored->data(), stored->size());
    MoveAside(keyFile_, "is not a valid key");
  }
  if (!create) return false;
  std::string key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
    Log::Error("credential store: no random source for a new key");
    return false;
  }
  // A bare file name has an empty parent, which CreateFolders refuses, so the current folder
  // stands in.
  CreateFolders(keyFile_.parent_path().empty() ? "." : keyFile_.parent_path());
  // key_ is set only after this succeeds, so no credentials are encrypted under a key that was not
  // written.
  if (!WriteTextFile(keyFile_, key, 0600)) {
    OPENSSL_cleanse(key.data(), key.size());
    return false;
  }
  key_ = std::move(key);
  return true;
}

void FileCredentialStore::Load() {
  // Two short secrets: a file far larger than that is not one of ours, and is not read whole.
  constexpr uintmax_t kMaxFileBytes = 1 << 20;
  std::error_code sizeError;
  const uintmax_t size = std::filesystem::file_size(file_, sizeError);
  // A missing file sets sizeError and passes on to the read below, which then gives nothing.
  // Exactly 1048576 bytes is still accepted.
  if (!sizeError && size > kMaxFileBytes) {
    MoveAside(file_, "is " + std::to_string(size) + " bytes, more than any credential file");
    return;
  }
  Wiped file;
  std::optional<std::string> stored = ReadTextFile(file_);
  if (!stored) return;  // nothing stored yet (or unreadable, which ReadTextFile logged)
  file.bytes = std::move(*stored);
  KeepPrivate(file_);
  // No key may be made here: a new one could not open the existing file.
  if (!LoadKey(false)) {
    MoveAside(file_, "cannot be read without its key file " + keyFile_.string());
    return;
  }
  Wiped plaintext;
  Entries entries;
  // The short circuit parses only authenticated bytes, and the local map keeps a half-read list
  // out of values_.
  if (!Decrypt(key_, file.bytes, plaintext.bytes) || !Deserialize(plaintext.bytes, entries)) {
    MoveAside(file_, "is damaged or does not match its key");
    return;
  }
  values_ = std::move(entries);
}

// Takes the new map as an argument and leaves values_ alone; the caller adopts it only on true.
bool FileCredentialStore::Save(const Entries& values) {
  if (!LoadKey(true)) return false;
  Wiped plaintext;
  Serialize(values, plaintext.bytes);
  std::string file;
  if (!Encrypt(key_, plaintext.bytes, file)) {
    Log::Error("credential store: encryption failed");
    return false;
  }
  CreateFolders(file_.parent_path().empty() ? "." : file_.parent_path());
  return WriteTextFile(file_, file, 0600);
}

std::optional<std::string> FileCredentialStore::Get(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool FileCredentialStore::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  // Working on a copy means a failed save leaves lookups answering with the old values.
  Entries next = values_;
  next.insert_or_assign(std::string(key), std::string(value));
  if (!Save(next)) {
    Log::Error("credential store: cannot store '" + std::string(key) + "'");
    return false;
  }
  values_ = std::move(next);
  return true;
}

bool FileCredentialStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  // Nothing to remove, so the file is not rewritten and no key is created.
  if (it == values_.end()) return true;
  Entries next = values_;
  next.erase(std::string(key));
  if (!Save(next)) {
    Log::Error("credential store: cannot delete '" + std::string(key) + "'");
    return false;
  }
  values_ = std::move(next);
  return true;
}

bool FileCredentialStore::Has(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

PlatformCredentialStore::PlatformCredentialStore()
    : store_(std::make_unique<FileCredentialStore>(FileCredentialStore::DefaultPath(),
                                                   FileCredentialStore::DefaultKeyPath(),
                                                   FileCredentialStore::KeyPlace::SystemSecretsOrFile)) {
  // The store has already loaded its file by now, so other threads never see it half ready.
  CredentialStore::SetCurrent(store_.get());
}

PlatformCredentialStore::~PlatformCredentialStore() {
  // Clears the pointer before store_ is destroyed, but only if it is still ours; a store set later
  // by someone else stays current.
  if (&CredentialStore::Current() == store_.get()) CredentialStore::SetCurrent(nullptr);
}

}  // namespace bg
