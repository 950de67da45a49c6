#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace bg {

RenderSystem::RenderSystem(World& world) : world_(world) {}

void RenderSystem::SetScreenSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  // Half the visible height is the width shown over the aspect ratio, times a half.
  const float wider = (static_cast<float>(width_) / static_cast<float>(height_)) /
                      (static_cast<float>(width) / static_cast<float>(height));
  for (Camera* cam : cameras_) {
    if (cam->keepsWidth && cam->orthographicSize > 0) cam->orthographicSize *= wider;
  }
  width_ = width;
  height_ = height;
  ++screenGeneration_;
  invalidated_ = true;
}

void RenderSystem::SetSafeInsets(float top, float bottom) {
  top = std::clamp(top, 0.f, static_cast<float>(height_) * 0.25f);
  bottom = std::clamp(bottom, 0.f, static_cast<float>(height_) * 0.25f);
  if (top == safeTop_ && bottom == safeBottom_) return;
  safeTop_ = top;
  safeBottom_ = bottom;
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

namespace {

// At most this many rectangles are painted and uploaded a frame; more are merged, the two
// that paint the least more together first, so that many small parts moving apart (bubbles
// drifting over a backdrop) still paint little.
constexpr size_t kMaxDamageRects = 16;
// Beyond this many changed rectangles, one rectangle around them all (merging them one by one
// would cost more than it saves).
constexpr size_t kManyDamageRects = 512;
// When the rectangles cover more than this share of the screen, it is painted whole (painting
// in pieces costs each piece's pass over the parts and its own upload).
constexpr float kFullDrawShare = 0.7f;
// Two rectangles become one when that paints at most this many pixels more.
constexpr int kMergeSlack = 32 * 32;

}  // namespace

RenderContext RenderSystem::MakeContext() {
  Camera* cam = mainCamera();
  RenderContext ctx{framebuffer_, cam, width_, height_, {}, 1, {0, 0, width_, height_}};
  if (cam) {
    Vec3 c = cam->transform().position();
    float ppu = cam->pixelsPerUnit();
    ctx.pixelsPerUnit = ppu;
    ctx.worldToPixels = {ppu, 0, 0, -ppu, static_cast<float>(width_) * 0.5f - c.x * ppu,
                         static_cast<float>(height_) * 0.5f + c.y * ppu};
  }
  return ctx;
}

uint64_t RenderSystem::SceneState() const {
  FrameHasher h;
  h.Add(width_);
  h.Add(height_);
  if (Camera* cam = mainCamera()) {
    h.Add(cam->transform().position());
    h.Add(cam->orthographicSize);
    h.Add(cam->backgroundColor);
  }
  return h.value;
}

void RenderSystem::CollectParts(RenderContext& ctx) {
  parts_.clear();
  for (Renderable* r : items_) {
    if (!r->visible()) continue;
    collected_.clear();
    r->CollectParts(ctx, collected_);
    for (size_t i = 0; i < collected_.size(); ++i) {
      parts_.push_back({r, i, collected_[i].key, collected_[i].state, {}, {}});
    }
  }
}

namespace {
constexpr size_t kNone = static_cast<size_t>(-1);
// Opaque parts looked at as covers, the largest first.
constexpr size_t kMaxCovers = 16;
}  // namespace

void RenderSystem::AddChange(IntRect rect, size_t now, size_t before) {
  if (!rect.Empty()) changes_.push_back({rect, now, before});
}

bool RenderSystem::FindDamage(RenderContext& ctx) {
  const IntRect screen{0, 0, width_, height_};
  damage_.clear();
  changes_.clear();
  // Most frames list the same parts in the same order as the last: pair them by place.
  bool samePlaces = parts_.size() == lastParts_.size();
  for (size_t i = 0; samePlaces && i < parts_.size(); ++i) samePlaces = parts_[i].key == lastParts_[i].key;
  if (samePlaces) {
    scratch_.assign(parts_.size(), kNone);
    for (size_t i = 0; i < parts_.size(); ++i) {
      Part& p = parts_[i];
      const Part& last = lastParts_[i];
      if (last.state == p.state) {
        p.bounds = last.bounds;
        p.opaque = last.opaque;
        scratch_[i] = i;
        continue;
      }
      if (changes_.size() >= kManyDamageRects) return false;  // most things move: paint it all
      AddChange(last.bounds, i, i);
      p.bounds = IntRect::Intersect(p.owner->PartBounds(ctx, p.index), screen);
      p.opaque = IntRect::Intersect(p.owner->PartOpaqueRect(ctx, p.index), p.bounds);
      AddChange(p.bounds, i, i);
    }
    DropHiddenChanges();
    for (const Change& c : changes_) damage_.push_back(c.rect);
    return true;
  }
  lastByKey_.clear();
  for (size_t j = 0; j < lastParts_.size(); ++j) lastByKey_.emplace(lastParts_[j].key, j);
  // scratch_: for each part, the index of the same unchanged part last frame (or none);
  // scratchLinks_: which of last frame's parts found their successor.
  scratch_.assign(parts_.size(), kNone);
  scratchLinks_.assign(lastParts_.size(), 0);
  for (size_t i = 0; i < parts_.size(); ++i) {
    Part& p = parts_[i];
    auto it = lastByKey_.find(p.key);
    if (it != lastByKey_.end() && !scratchLinks_[it->second]) {
      const Part& last = lastParts_[it->second];
      scratchLinks_[it->second] = 1;
      if (last.state == p.state) {
        p.bounds = last.bounds;
        p.opaque = last.opaque;
        scratch_[i] = it->second;
        continue;
      }
      AddChange(last.bounds, i, it->second);
      p.bounds = IntRect::Intersect(p.owner->PartBounds(ctx, p.index), screen);
      p.opaque = IntRect::Intersect(p.owner->PartOpaqueRect(ctx, p.index), p.bounds);
      AddChange(p.bounds, i, it->second);
      continue;
    }
    p.bounds = IntRect::Intersect(p.owner->PartBounds(ctx, p.index), screen);
    p.opaque = IntRect::Intersect(p.owner->PartOpaqueRect(ctx, p.index), p.bounds);
    AddChange(p.bounds, i, kNone);
  }
  for (size_t j = 0; j < lastParts_.size(); ++j) {
    if (!scratchLinks_[j]) AddChange(lastParts_[j].bounds, kNone, j);
  }
  // Unchanged parts keep their pixels only where they keep their order among themselves: the
  // longest run of them in last frame's order stays, the others are painted again.
  std::vector<size_t>& tails = scratchLinks_;  // reused: indices into parts_ ending each run
  tails.clear();
  std::vector<size_t> before(parts_.size(), kNone);
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (scratch_[i] == kNone) continue;
    auto pos = std::lower_bound(tails.begin(), tails.end(), scratch_[i],
                                [&](size_t t, size_t v) { return scratch_[t] < v; });
    if (pos != tails.begin()) before[i] = *(pos - 1);
    if (pos == tails.end()) tails.push_back(i);
    else *pos = i;
  }
  std::vector<char> keep(parts_.size(), 0);
  for (size_t i = tails.empty() ? kNone : tails.back(); i != kNone; i = before[i]) keep[i] = 1;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (scratch_[i] != kNone && !keep[i]) AddChange(parts_[i].bounds, i, scratch_[i]);
  }
  // Kept parts may hide changes under them: the covers are the opaque ones among them.
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (!keep[i]) scratch_[i] = kNone;
  }
  DropHiddenChanges();
  for (const Change& c : changes_) damage_.push_back(c.rect);
  return true;
}

// A change wholly under an opaque part that did not change and kept its place, drawn after
// the changed part in both frames, shows nowhere: an animation under an opaque popup paints
// nothing. (scratch_ holds, for each kept part, its place last frame.)
void RenderSystem::DropHiddenChanges() {
  if (changes_.empty()) return;
  std::vector<size_t>& covers = scratchLinks_;
  covers.clear();
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (scratch_[i] != kNone && !parts_[i].opaque.Empty()) covers.push_back(i);
  }
  if (covers.empty()) return;
  if (covers.size() > kMaxCovers) {
    std::partial_sort(covers.begin(), covers.begin() + kMaxCovers, covers.end(),
                      [&](size_t a, size_t b) { return parts_[a].opaque.Area() > parts_[b].opaque.Area(); });
    covers.resize(kMaxCovers);
  }
  auto inside = [](const IntRect& in, const IntRect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
  };
  std::erase_if(changes_, [&](const Change& c) {
    for (size_t k : covers) {
      const bool aboveNow = c.now == kNone || c.now < k;
      const bool aboveBefore = c.before == kNone || c.before < scratch_[k];
      if (aboveNow && aboveBefore && inside(c.rect, parts_[k].opaque)) return true;
    }
    return false;
  });
}

void RenderSystem::MergeDamage() {
  std::erase_if(damage_, [](const IntRect& r) { return r.Empty(); });
  if (damage_.size() > kManyDamageRects) {
    IntRect all;
    for (const IntRect& r : damage_) all = IntRect::Union(all, r);
    damage_.assign(1, all);
    return;
  }
  auto growth = [](const IntRect& a, const IntRect& b) {
    return static_cast<int64_t>(IntRect::Union(a, b).Area()) - a.Area() - b.Area();
  };
  // Each rectangle's best partner (the one it grows least with); the pair that grows least of
  // all is merged while that paints at most the slack more, or while there are too many.
  std::vector<IntRect>& rects = damage_;
  std::vector<size_t> best(rects.size(), kNone);
  std::vector<int64_t> bestGrowth(rects.size(), INT64_MAX);
  auto findBest = [&](size_t i) {
    best[i] = kNone;
    bestGrowth[i] = INT64_MAX;
    for (size_t j = 0; j < rects.size(); ++j) {
      if (j == i) continue;
      const int64_t g = growth(rects[i], rects[j]);
      if (g < bestGrowth[i]) { bestGrowth[i] = g; best[i] = j; }
    }
  };
  for (size_t i = 0; i < rects.size(); ++i) findBest(i);
  while (rects.size() > 1) {
    size_t i = 0;
    for (size_t k = 1; k < rects.size(); ++k) {
      if (bestGrowth[k] < bestGrowth[i]) i = k;
    }
    if (rects.size() <= kMaxDamageRects && bestGrowth[i] > kMergeSlack) break;
    size_t j = best[i];
    rects[i] = IntRect::Union(rects[i], rects[j]);
    // j leaves: the last rectangle takes its place.
    const size_t last = rects.size() - 1;
    rects[j] = rects[last];
    best[j] = best[last];
    bestGrowth[j] = bestGrowth[last];
    rects.pop_back();
    best.pop_back();
    bestGrowth.pop_back();
    if (i == last) i = j;
    for (size_t k = 0; k < rects.size(); ++k) {
      if (best[k] == last) best[k] = j;
    }
    for (size_t k = 0; k < rects.size(); ++k) {
      if (k == i) continue;
      if (best[k] == i || best[k] == j) {
        findBest(k);  // its partner grew or moved
      } else {
        const int64_t g = growth(rects[k], rects[i]);
        if (g < bestGrowth[k]) { bestGrowth[k] = g; best[k] = i; }
      }
    }
    findBest(i);
  }
}

void RenderSystem::Paint(RenderContext& ctx, IntRect area) {
  Color bg = ctx.camera ? ctx.camera->backgroundColor : Color{0.1f, 0.1f, 0.12f, 1};
  bg.a = 1;
  ctx.clip = area;
  FillRect(framebuffer_, area, bg);
  for (const Part& p : parts_) {
    if (IntRect::Intersect(p.bounds, area).Empty()) continue;
    p.owner->DrawPart(ctx, p.index);
    ++drawn_;
  }
}

void RenderSystem::DrawAll(RenderContext& ctx) {
  const IntRect screen{0, 0, width_, height_};
  for (Part& p : parts_) {
    p.bounds = IntRect::Intersect(p.owner->PartBounds(ctx, p.index), screen);
    p.opaque = IntRect::Intersect(p.owner->PartOpaqueRect(ctx, p.index), p.bounds);
  }
  drawn_ = 0;
  Paint(ctx, screen);
  damage_.assign(1, screen);
  fullDraw_ = true;
}

void RenderSystem::Render(World&) {
  // Headless runs (tests, the bot) draw nothing: skip the sorting and the change detection,
  // which only serve drawing and the window's idle mode.
  if (!drawing_) {
    changed_ = true;
    stillFrames_ = 0;
    invalidated_ = false;
    damage_.clear();
    return;
  }
  if (framebuffer_.width() != width_ || framebuffer_.height() != height_) {
    framebuffer_.Resize(width_, height_);
    invalidated_ = true;
  }
  SortItems();
  RenderContext ctx = MakeContext();
  CollectParts(ctx);
  uint64_t scene = SceneState();
  FrameHasher h;
  h.Add(scene);
  for (const Part& p : parts_) {
    h.Add(p.key);
    h.Add(p.state);
  }
  lastHash_ = h.value;
  const bool whole = invalidated_ || !partial_ || scene != lastScene_;
  lastScene_ = scene;
  invalidated_ = false;
  drawn_ = 0;
  if (whole) {
    DrawAll(ctx);
  } else {
    const bool some = FindDamage(ctx);
    if (some) MergeDamage();
    int area = 0;
    for (const IntRect& r : damage_) area += r.Area();
    if (!some || static_cast<float>(area) > kFullDrawShare * static_cast<float>(width_) * static_cast<float>(height_)) {
      DrawAll(ctx);
    } else if (!damage_.empty()) {
      for (const IntRect& r : damage_) Paint(ctx, r);
      fullDraw_ = false;
    }
  }
  changed_ = !damage_.empty();
  stillFrames_ = changed_ ? 0 : stillFrames_ + 1;
  lastParts_.swap(parts_);
}

const Texture& RenderSystem::DrawNow() {
  if (framebuffer_.width() != width_ || framebuffer_.height() != height_) framebuffer_.Resize(width_, height_);
  SortItems();
  RenderContext ctx = MakeContext();
  CollectParts(ctx);
  DrawAll(ctx);
  lastParts_.swap(parts_);
  lastScene_ = SceneState();
  // The window still shows the picture of the last frame: the next one uploads it all.
  invalidated_ = true;
  return framebuffer_;
}

bool RenderSystem::SavePng(const std::string& path) {
  if (framebuffer_.width() != width_ || framebuffer_.height() != height_ || !drawing_) DrawNow();
  return WritePng(framebuffer_, path);
}

}  // namespace bg
