#pragma once
// Draws the world each frame into a software framebuffer: the main camera's view of sprites and
// particles, then UI canvases, in sorting order. A frame whose visual state did not change is
// not drawn again, which is how a still screen costs next to nothing.

#include <cstdint>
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

  // Headless runs skip drawing pixels unless asked; windows and screenshots turn it on.
  void SetDrawingEnabled(bool enabled);
  bool drawingEnabled() const { return drawing_; }

  const Texture& framebuffer() const { return framebuffer_; }
  // Whether the last frame drew a new picture (false on a still screen).
  bool frameChanged() const { return changed_; }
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
  uint64_t HashFrame();
  void Draw();
  void SortItems();

  World& world_;
  int width_ = 540, height_ = 960;
  int screenGeneration_ = 0;
  bool drawing_ = false;
  bool changed_ = false;
  bool invalidated_ = true;
  int stillFrames_ = 0;
  uint64_t lastHash_ = 0;
  uint64_t nextSeq_ = 1;
  size_t drawn_ = 0;
  Texture framebuffer_;
  std::vector<Renderable*> items_;
  std::vector<Camera*> cameras_;
};

// Writes a texture as a PNG file; false (and a log line) when the file cannot be written.
bool WritePng(const Texture& texture, const std::string& path);

}  // namespace bg
