#include "platform/render/scaled_pictures.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace bg {

namespace {

// What the kept copies may take together; past it the least recently drawn go.
constexpr size_t kBudgetBytes = size_t{24} << 20;
// A copy larger than this share of the budget is not kept (it would push out all the rest).
constexpr size_t kLargestCopy = kBudgetBytes / 4;

struct Key {
  const Texture* texture;
  IntRect rect;
  int width, height;
  bool clamp;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.texture);
    for (int v : {k.rect.x, k.rect.y, k.rect.width, k.rect.height, k.width, k.height, k.clamp ? 1 : 0}) {
      h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct Copy {
  std::weak_ptr<const Texture> source;  // a new picture at a freed address is not this one
  Texture pixels;
  uint64_t lastUse = 0;
};

struct Kept {
  std::unordered_map<Key, Copy, KeyHash> copies;
  size_t bytes = 0;
  size_t made = 0;
  uint64_t clock = 0;

  size_t SizeOf(const Copy& c) const { return static_cast<size_t>(c.pixels.width()) * c.pixels.height() * 4; }

  void Drop(std::unordered_map<Key, Copy, KeyHash>::iterator it) {
    bytes -= SizeOf(it->second);
    copies.erase(it);
  }

  void MakeRoom(size_t wanted) {
    for (auto it = copies.begin(); it != copies.end();) {
      if (it->second.source.expired()) {
        auto gone = it++;
        Drop(gone);
      } else {
        ++it;
      }
    }
    while (bytes + wanted > kBudgetBytes && !copies.empty()) {
      auto oldest = copies.begin();
      for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
      }
      Drop(oldest);
    }
  }

  const Texture& Get(const TexturePtr& picture, IntRect rect, int width, int height, bool clamp) {
    const Key key{picture.get(), rect, width, height, clamp};
    auto it = copies.find(key);
    if (it != copies.end() && it->second.source.lock() != picture) {
      Drop(it);
      it = copies.end();
    }
    if (it == copies.end()) {
      const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
      MakeRoom(size);
      Copy c;
      c.source = picture;
      c.pixels.Resize(width, height);
      BlitOptions o;
      o.clampEdges = clamp;
      Blit(c.pixels, *picture, rect,
           Affine2D::Scale(static_cast<float>(width) / static_cast<float>(rect.width),
                           static_cast<float>(height) / static_cast<float>(rect.height)),
           o);
      it = copies.emplace(key, std::move(c)).first;
      bytes += size;
      ++made;
    }
    it->second.lastUse = ++clock;
    return it->second.pixels;
  }
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

}  // namespace

void BlitPicture(Texture& dst, const TexturePtr& picture, IntRect rect, const Affine2D& m, const BlitOptions& o) {
  if (!picture) return;
  rect = IntRect::Intersect(rect, picture->Bounds());
  if (rect.Empty()) return;
  const float rw = static_cast<float>(rect.width), rh = static_cast<float>(rect.height);
  const bool axisAligned = std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f;
  if (o.radial.enabled || (axisAligned && (m.a <= 0 || m.d <= 0))) {
    Blit(dst, *picture, rect, m, o);
    return;
  }
  long width = 0, height = 0, left = 0, top = 0;
  if (axisAligned) {
    // The picture's edges on the nearest whole pixels: pieces of one panel that share an
    // edge share it here too, so nothing shows between them or is painted twice.
    left = std::lround(m.tx);
    top = std::lround(m.ty);
    width = std::lround(m.tx + m.a * rw) - left;
    height = std::lround(m.ty + m.d * rh) - top;
  } else {
    // The size the picture is drawn at: the lengths its sides are mapped to.
    width = std::lround(std::hypot(m.a, m.b) * rw);
    height = std::lround(std::hypot(m.c, m.d) * rh);
  }
  if (width < 1 || height < 1 || static_cast<size_t>(width) * static_cast<size_t>(height) * 4 > kLargestCopy) {
    Blit(dst, *picture, rect, m, o);
    return;
  }
  const Affine2D place = Affine2D::Translate(static_cast<float>(left), static_cast<float>(top));
  if (width == rect.width && height == rect.height) {
    if (axisAligned) Blit(dst, *picture, rect, place, o);
    else Blit(dst, *picture, rect, m, o);
    return;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const Texture& copy = TheKept().Get(picture, rect, w, h, o.clampEdges);
  if (axisAligned) {
    Blit(dst, copy, copy.Bounds(), place, o);  // one to one
    return;
  }
  // Turned: the copy is mapped to exactly where the picture would go, at its own scale.
  Blit(dst, copy, copy.Bounds(), m * Affine2D::Scale(rw / static_cast<float>(w), rh / static_cast<float>(h)), o);
}

ScaledPictureStats ScaledPicturesStats() {
  const Kept& k = TheKept();
  return {k.copies.size(), k.bytes, k.made};
}

void ClearScaledPictures() {
  Kept& k = TheKept();
  k.copies.clear();
  k.bytes = 0;
}

}  // namespace bg
