#pragma once
// What the render system draws each frame: world sprites, particle systems and UI canvases.
// Items are drawn by group (world first, screen overlays on top), then by sorting order, then
// in the order they were enabled.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/raster.h"
#include "platform/render/texture.h"

namespace bg {

class Camera;

enum class SortingGroup { World = 0, Overlay = 1 };

// Folds the visual state of a frame into one number, so a still screen is recognised and not
// drawn again.
struct FrameHasher {
  uint64_t value = 1469598103934665603ULL;
  void Add(uint64_t v) {
    value ^= v + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
  }
  void Add(float f) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    __builtin_memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
  }
  void Add(int v) { Add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
  void Add(bool v) { Add(static_cast<uint64_t>(v)); }
  void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void Add(Vec2 v) { Add(v.x); Add(v.y); }
  void Add(Vec3 v) { Add(v.x); Add(v.y); Add(v.z); }
  void Add(Color c) { Add(c.r); Add(c.g); Add(c.b); Add(c.a); }
};

struct RenderContext {
  Texture& target;
  const Camera* camera = nullptr;  // may be null: world items are then not drawn
  int screenWidth = 0, screenHeight = 0;
  // World point to target pixels (y down).
  Affine2D worldToPixels;
  float pixelsPerUnit = 1;
  // Only these target pixels are painted (the part of the screen being redrawn).
  IntRect clip{0, 0, 1 << 30, 1 << 30};
};

// An item paints one or more parts (a canvas paints each of its graphics as one). Each part has
// a key that stays the same from frame to frame and a state that folds in everything deciding
// its pixels: a part whose state did not change paints the same pixels as before, so only the
// screen under changed parts is painted again.
struct RenderPart {
  uint64_t key = 0;
  uint64_t state = 0;
};

class Renderable {
 public:
  virtual ~Renderable() = default;
  virtual SortingGroup sortingGroup() const { return SortingGroup::World; }
  virtual int sortingOrder() const = 0;
  virtual bool visible() const = 0;
  // Appends this frame's parts, back to front.
  virtual void CollectParts(const RenderContext& ctx, std::vector<RenderPart>& out) = 0;
  // The target pixels part `index` (of the last CollectParts) may touch; never too small.
  virtual IntRect PartBounds(const RenderContext& ctx, size_t index) = 0;
  // Paints part `index` of the last CollectParts, within ctx.clip.
  virtual void DrawPart(RenderContext& ctx, size_t index) = 0;
  // Target pixels the part paints fully opaque (what is under them cannot be seen); never too
  // large. Empty by default.
  virtual IntRect PartOpaqueRect(const RenderContext&, size_t) { return {}; }

 private:
  friend class RenderSystem;
  uint64_t renderSeq_ = 0;
};

}  // namespace bg
