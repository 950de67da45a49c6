/*
 * Keeps painted pictures on disk as checked binary files and hands them back as textures. A
 * caller's key is joined with the game version; the hash of that text names the file, and the full
 * text is also stored inside it. LoadOrPaint tries Load first, and runs the paint function and
 * Save only when that gives null. Load and Save must agree byte for byte on the layout, so a
 * change to one needs the same change in the other. The folder setting is the only shared state,
 * and a mutex guards it.
 */
#include "platform/render/picture_cache.h"

#include <cstring>
#include <mutex>

#include "platform/core/log.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/text_file.h"

#ifndef BG_VERSION
#define BG_VERSION "dev"
#endif

namespace bg {

namespace {

constexpr char kMagic[8] = {'B', 'G', 'P', 'I', 'C', '1', '\n', 0};
constexpr uint32_t kMaxSide = 4096;    // larger is no picture of ours: a damaged header
constexpr uint32_t kMaxKey = 1024;

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
// Hands out a bare reference, so the caller must hold FolderMutex for as long as it uses it.
std::optional<std::filesystem::path>& FolderSetting() {
  static std::optional<std::filesystem::path> folder;  // nullopt: the default
  return folder;
}

// Returns a copy, so the path stays valid after the lock is released. A folder set to an empty
// path is returned as it is; only nullopt falls through to the default.
std::filesystem::path Folder() {
  std::lock_guard<std::mutex> lock(FolderMutex());
  if (FolderSetting()) return *FolderSetting();
#ifdef __EMSCRIPTEN__
  return {};
#else
  return PersistentDataPath() / "art-cache";
#endif
}

std::string VersionedKey(const std::string& key) { return key + " | game " + BG_VERSION; }

// Serves both file names and checksums, so changing it orphans the files already stored. The
// unsigned cast gives bytes above 127 the same hash whether char is signed or not.
uint64_t Fnv(const char* data, size_t n) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 1099511628211ULL;
  }
  return h;
}

// Lowest byte first whatever the machine's own order: 258 is written as 02 01 00 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}
// Does no bounds check: the caller must know that at + bytes lies within the string.
uint64_t GetLE(const std::string& in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}

}  // namespace

void PictureCache::SetFolder(std::optional<std::filesystem::path> folder) {
  std::lock_guard<std::mutex> lock(FolderMutex());
  FolderSetting() = std::move(folder);
}

std::filesystem::path PictureCache::FileFor(const std::string& key) {
  std::filesystem::path folder = Folder();
  if (folder.empty()) return {};
  const std::string full = VersionedKey(key);
  char name[32];
  // Sixteen hex digits, ".pic" and the closing zero take 21 of the 32 bytes.
  std::snprintf(name, sizeof name, "%016llx.pic", static_cast<unsigned long long>(Fnv(full.data(), full.size())));
  return folder / name;
}

// The file: magic, key length and key, width, height, the pixels, and a checksum of all before.
TexturePtr PictureCache::Load(const std::string& key) {
  const std::filesystem::path file = FileFor(key);
  if (file.empty()) return nullptr;
  std::optional<std::string> bytes = ReadTextFile(file);
  if (!bytes) return nullptr;
  // A file an older game wrote open to all becomes the player's alone.
  std::error_code ec;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  const std::string& in = *bytes;
  const std::string full = VersionedKey(key);
  auto reject = [&](const char* why) -> TexturePtr {
    Log::Info("art cache: " + file.string() + " " + why + "; painting it again");
    return nullptr;
  };
  size_t at = sizeof kMagic;
  if (in.size() < at + 4 || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return reject("is not a picture file");
  const auto keyLen = static_cast<uint32_t>(GetLE(in, at, 4));
  at += 4;
  // The 8 covers width and height, read right after the key.
  if (keyLen > kMaxKey || in.size() < at + keyLen + 8) return reject("is cut short");
  // Two keys can hash to the same file name, so the stored text decides.
  if (in.compare(at, keyLen, full) != 0) return reject("was written for another picture or version");
  at += keyLen;
  const auto w = static_cast<uint32_t>(GetLE(in, at, 4)), h = static_cast<uint32_t>(GetLE(in, at + 4, 4));
  at += 8;
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return reject("has an impossible size");
  // With both sides capped at 4096 this is at most 67108864, so it cannot overflow even a 32-bit
  // size_t.
  const size_t pixelBytes = static_cast<size_t>(w) * h * 4;
  if (in.size() != at + pixelBytes + 8) return reject("is cut short or too long");
  if (GetLE(in, at + pixelBytes, 8) != Fnv(in.data(), at + pixelBytes)) return reject("is damaged");
  auto tex = std::make_shared<Texture>(static_cast<int>(w), static_cast<int>(h));
  std::memcpy(tex->data(), in.data() + at, pixelBytes);
  return tex;
}

bool PictureCache::Save(const std::string& key, const Texture& picture) {
  const std::filesystem::path file = FileFor(key);
  if (file.empty() || picture.width() <= 0 || picture.height() <= 0) return false;
  if (!CreateFolders(file.parent_path())) return false;
  const std::string full = VersionedKey(key);
  const size_t pixelBytes = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()) * 4;
  // The explicit length keeps the magic's closing zero, which Load compares too.
  std::string out(kMagic, sizeof kMagic);
  out.reserve(out.size() + 4 + full.size() + 8 + pixelBytes + 8);
  PutU32(out, static_cast<uint32_t>(full.size()));
  out += full;
  PutU32(out, static_cast<uint32_t>(picture.width()));
  PutU32(out, static_cast<uint32_t>(picture.height()));
  out.append(reinterpret_cast<const char*>(picture.data()), pixelBytes);
  // The hash is computed before PutU64 appends anything, so it covers exactly the bytes ahead of
  // it.
  PutU64(out, Fnv(out.data(), out.size()));
  return WriteTextFile(file, out, 0600);  // private to the player, like the rest of the data folder
}

TexturePtr PictureCache::LoadOrPaint(const std::string& key, const std::function<TexturePtr()>& paint) {
  if (TexturePtr cached = Load(key)) return cached;
  TexturePtr painted = paint();
  // Save's result is ignored: a picture that could not be stored is still returned, and is painted
  // again next time.
  if (painted) Save(key, *painted);
  return painted;
}

}  // namespace bg
