#pragma once
// Draws the world each frame into a software framebuffer: the main camera's view of sprites and
// particles, then UI canvases, in sorting order. Only the parts of the screen that changed since
// the last frame are painted again (a few rectangles under whatever moved, animated, faded,
// appeared or went away), and a still screen is not painted at all.

#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/renderable.h"
#include "platform/render/texture.h"

namespace bg {

class Camera;

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(World& world);

  // The game area in pixels (the window minus its letterbox bars).
  void SetScreenSize(int width, int height);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  // Bumps whenever the screen size changes, so pictures made for a size can be redrawn.
  int screenGeneration() const { return screenGeneration_; }
  // How far a notch or a home bar reaches into the top and the bottom of the game area, in
  // pixels: the game draws there, but keeps its bars and buttons clear of it.
  void SetSafeInsets(float top, float bottom);
  float safeInsetTop() const { return safeTop_; }
  float safeInsetBottom() const { return safeBottom_; }

  // Headless runs skip drawing pixels unless asked; windows and screenshots turn it on.
  void SetDrawingEnabled(bool enabled);
  bool drawingEnabled() const { return drawing_; }

  const Texture& framebuffer() const { return framebuffer_; }
  // Whether the last frame drew a new picture (false on a still screen).
  bool frameChanged() const { return changed_; }
  // The rectangles of the framebuffer the last frame painted again (the whole screen when
  // most of it changed); empty when it painted nothing.
  const std::vector<IntRect>& damage() const { return damage_; }
  // Whether the last frame that drew painted the whole screen.
  bool lastDrawWasFull() const { return fullDraw_; }
  // Paints every changed frame whole (for tests that compare both ways of painting).
  void SetPartialDrawing(bool enabled) { partial_ = enabled; }
  // Frames in a row whose picture matched the one before.
  int stillFrames() const { return stillFrames_; }
  uint64_t frameHash() const { return lastHash_; }
  // Forces the next frame to be drawn (after the window was exposed, for example).
  void Invalidate() { invalidated_ = true; }
  // Draws now, whatever changed, and returns the picture (screenshots, tests).
  const Texture& DrawNow();
  bool SavePng(const std::string& path);

  Camera* mainCamera() const;
  void AddCamera(Camera* camera);
  void RemoveCamera(Camera* camera);
  void Add(Renderable* item);
  void Remove(Renderable* item);
  size_t itemCount() const { return items_.size(); }
  // Items drawn by the last frame that drew.
  size_t drawnCount() const { return drawn_; }

  void Render(World& world) override;
  int Order() const override { return 1000; }

 private:
  struct Part {
    Renderable* owner;  // valid during the frame that collected it only
    size_t index;
    uint64_t key, state;
    IntRect bounds;
    IntRect opaque;  // within bounds: painted fully opaque
  };
  // A rectangle that may have changed, with the draw positions (this frame's and last
  // frame's, or none) of the part it comes from.
  struct Change {
    IntRect rect;
    size_t now, before;
  };
  void AddChange(IntRect rect, size_t now, size_t before);
  void DropHiddenChanges();
  RenderContext MakeContext();
  void CollectParts(RenderContext& ctx);
  uint64_t SceneState() const;
  // The changed rectangles into damage_; false when so much changed that all is painted.
  bool FindDamage(RenderContext& ctx);
  void MergeDamage();
  void Paint(RenderContext& ctx, IntRect area);
  void DrawAll(RenderContext& ctx);
  void SortItems();

  World& world_;
  int width_ = 540, height_ = 960;
  float safeTop_ = 0, safeBottom_ = 0;
  int screenGeneration_ = 0;
  bool drawing_ = false;
  bool partial_ = true;
  bool fullDraw_ = false;
  bool changed_ = false;
  bool invalidated_ = true;
  int stillFrames_ = 0;
  uint64_t lastHash_ = 0;
  uint64_t lastScene_ = 0;
  uint64_t nextSeq_ = 1;
  size_t drawn_ = 0;
  Texture framebuffer_;
  std::vector<Renderable*> items_;
  std::vector<Part> parts_, lastParts_;  // this frame's parts and those in the framebuffer
  std::vector<RenderPart> collected_;
  std::vector<IntRect> damage_;
  std::vector<Change> changes_;
  std::vector<size_t> scratch_, scratchLinks_;
  std::vector<Camera*> cameras_;
  std::unordered_map<uint64_t, size_t> lastByKey_;
};

// Writes a texture as a PNG file; false (and a log line) when the file cannot be written.
bool WritePng(const Texture& texture, const std::string& path);

}  // namespace bg
