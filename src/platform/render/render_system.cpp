#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace bg {

RenderSystem::RenderSystem(World& world) : world_(world) {}

void RenderSystem::SetScreenSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  ++screenGeneration_;
  invalidated_ = true;
}

void RenderSystem::SetDrawingEnabled(bool enabled) {
  drawing_ = enabled;
  invalidated_ = true;
}

Camera* RenderSystem::mainCamera() const { return cameras_.empty() ? nullptr : cameras_.front(); }

void RenderSystem::AddCamera(Camera* camera) {
  if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end()) cameras_.push_back(camera);
  invalidated_ = true;
}

void RenderSystem::RemoveCamera(Camera* camera) {
  std::erase(cameras_, camera);
  invalidated_ = true;
}

void RenderSystem::Add(Renderable* item) {
  if (item->renderSeq_ != 0) return;
  item->renderSeq_ = nextSeq_++;
  items_.push_back(item);
}

void RenderSystem::Remove(Renderable* item) {
  if (item->renderSeq_ == 0) return;
  item->renderSeq_ = 0;
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) {
    *it = items_.back();
    items_.pop_back();
  }
  invalidated_ = true;
}

void RenderSystem::SortItems() {
  std::sort(items_.begin(), items_.end(), [](const Renderable* a, const Renderable* b) {
    auto ga = static_cast<int>(a->sortingGroup()), gb = static_cast<int>(b->sortingGroup());
    if (ga != gb) return ga < gb;
    int oa = a->sortingOrder(), ob = b->sortingOrder();
    if (oa != ob) return oa < ob;
    return a->renderSeq_ < b->renderSeq_;
  });
}

uint64_t RenderSystem::HashFrame() {
  FrameHasher h;
  h.Add(width_);
  h.Add(height_);
  if (Camera* cam = mainCamera()) {
    h.Add(cam->transform().position());
    h.Add(cam->orthographicSize);
    h.Add(cam->backgroundColor);
  }
  for (Renderable* r : items_) {
    if (!r->visible()) continue;
    h.Add(static_cast<uint64_t>(r->renderSeq_));
    r->HashState(h);
  }
  return h.value;
}

void RenderSystem::Draw() {
  if (framebuffer_.width() != width_ || framebuffer_.height() != height_) {
    framebuffer_.Resize(width_, height_);
  }
  Camera* cam = mainCamera();
  Color bg = cam ? cam->backgroundColor : Color{0.1f, 0.1f, 0.12f, 1};
  bg.a = 1;
  framebuffer_.Fill(PremultipliedPixel(bg));
  RenderContext ctx{framebuffer_, cam, width_, height_, {}, 1};
  if (cam) {
    Vec3 c = cam->transform().position();
    float ppu = cam->pixelsPerUnit();
    ctx.pixelsPerUnit = ppu;
    ctx.worldToPixels = {ppu, 0, 0, -ppu, static_cast<float>(width_) * 0.5f - c.x * ppu,
                         static_cast<float>(height_) * 0.5f + c.y * ppu};
  }
  drawn_ = 0;
  for (Renderable* r : items_) {
    if (!r->visible()) continue;
    r->Draw(ctx);
    ++drawn_;
  }
}

void RenderSystem::Render(World&) {
  // Headless runs (tests, the bot) draw nothing: skip the sorting and the change detection,
  // which only serve drawing and the window's idle mode.
  if (!drawing_) {
    changed_ = true;
    stillFrames_ = 0;
    invalidated_ = false;
    return;
  }
  SortItems();
  uint64_t hash = HashFrame();
  bool same = hash == lastHash_ && !invalidated_;
  lastHash_ = hash;
  stillFrames_ = same ? stillFrames_ + 1 : 0;
  changed_ = !same;
  if (changed_ && drawing_) Draw();
  invalidated_ = false;
}

const Texture& RenderSystem::DrawNow() {
  SortItems();
  Draw();
  return framebuffer_;
}

bool RenderSystem::SavePng(const std::string& path) {
  if (framebuffer_.width() != width_ || framebuffer_.height() != height_ || !drawing_) DrawNow();
  return WritePng(framebuffer_, path);
}

}  // namespace bg
