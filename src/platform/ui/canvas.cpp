/*
 * Flattens a tree of UI objects into a back-to-front list of graphics and offers each one to the
 * renderer as a part. Collect walks the tree, carrying transform, box, clip and opacity down from
 * parent to child. CollectParts keeps the entries that show in painted_, and the other part
 * methods index into that list, so they rely on a preceding CollectParts and on its indices.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace bg {

Vec2 Canvas::screenSize() const {
  auto& rs = world().GetSubsystem<RenderSystem>();
  return {static_cast<float>(rs.screenWidth()), static_cast<float>(rs.screenHeight())};
}

float Canvas::scaleFactor() const {
  Vec2 s = screenSize();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // The smaller ratio wins: a 1080 x 1600 screen over 540 x 960 gives min(2, 1.67) = 1.67, a
  // canvas of about 648 x 960 units.
  if (scaleMode == ScaleMode::Expand) return std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
  // Blending logarithms treats doubling and halving as equal steps: ratios 2 and 0.5 at the
  // midpoint give 1, where a plain average would give 1.25.
  float lw = std::log2(s.x / referenceResolution.x), lh = std::log2(s.y / referenceResolution.y);
  return std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::canvasSize() const { return screenSize() / scaleFactor(); }

Vec3 Canvas::ScreenToWorld(Vec2 screen) const {
  if (renderMode == CanvasRenderMode::ScreenSpaceCamera) {
    if (Camera* cam = worldCamera.get()) return cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    if (Camera* cam = Camera::main(world())) return cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  }
  return {screen.x, screen.y, 0};
}

SortingGroup Canvas::sortingGroup() const {
  return renderMode == CanvasRenderMode::ScreenSpaceOverlay ? SortingGroup::Overlay : SortingGroup::World;
}

namespace {

bool IsNested(const Canvas& c) {
  for (GameObject* p = c.gameObject().parent(); p; p = p->parent()) {
    if (p->GetComponent<Canvas>()) return true;
  }
  return false;
}

struct Walker {
  std::vector<Canvas::Entry>& out;
  Affine2D canvasToPixels;
  std::vector<Graphic*> graphics;

  void Visit(GameObject& o, const Affine2D& parentM, Rect parentRect, IntRect clip, float alpha,
             bool blocks, bool root) {
    if (!o.activeInHierarchy()) return;
    Affine2D m = parentM;
    Rect r = parentRect;
    // The root takes the whole canvas box passed in, and its own RectTransform is not consulted.
    if (!root) {
      if (auto* rt = o.GetComponent<RectTransform>()) {
        m = parentM * rt->PlacementIn(parentRect);
        r = rt->RectIn(parentRect);
      } else {
        const Transform& t = o.transform();
        // Without a RectTransform only the local position counts, and the parent's box is passed
        // on unchanged.
        m = parentM * Affine2D::Translate(t.localPosition.x, t.localPosition.y);
      }
    }
    if (auto* group = o.GetComponent<CanvasGroup>()) {
      alpha *= group->alpha;
      blocks = blocks && group->blocksRaycasts;
    }
    // A transparent subtree is still walked while it blocks raycasts, because Collect also serves
    // hit tests.
    if (alpha <= 0 && !blocks) return;
    Affine2D toPixels = canvasToPixels * m;
    // The clip narrows before the object's own graphics are listed, so they are cut too. A rotated
    // mask clips to the upright box around its four corners.
    if (o.GetComponent<RectMask>()) {
      Vec2 c[4] = {toPixels.Apply({r.x, r.y}), toPixels.Apply({r.x + r.width, r.y}),
                   toPixels.Apply({r.x, r.y + r.height}), toPixels.Apply({r.x + r.width, r.y + r.height})};
      float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
      for (auto& v : c) {
        x0 = std::min(x0, v.x); x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y); y1 = std::max(y1, v.y);
      }
      IntRect mask{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
      // Rounding both edges, not the size, keeps the far edge in place: 10.4 to 20.6 becomes 10 to
      // 21, width 11, while a rounded width of 10 would stop at 20.
      mask.width = static_cast<int>(std::lround(x1)) - mask.x;
      mask.height = static_cast<int>(std::lround(y1)) - mask.y;
      clip = IntRect::Intersect(clip, mask);
    }
    // This buffer is shared by all visits, so its loop must finish before the recursion below
    // refills it.
    graphics.clear();
    o.GetComponents(graphics);
    for (Graphic* g : graphics) {
      if (g->enabled()) out.push_back({g, toPixels, r, clip, alpha, blocks});
    }
    for (GameObject* child : o.children()) Visit(*child, m, r, clip, alpha, blocks, false);
  }
};

}  // namespace

void Canvas::Collect(std::vector<Entry>& out) const {
  Vec2 screen = screenSize();
  float sf = scaleFactor();
  // Flips y: canvas 0 lands on screen.y, the bottom in target pixels, and the canvas top lands on
  // 0.
  Walker w{out, {sf, 0, 0, -sf, 0, screen.y}, {}};
  Vec2 size = canvasSize();
  w.Visit(gameObject(), {}, {0, 0, size.x, size.y},
          {0, 0, static_cast<int>(screen.x), static_cast<int>(screen.y)}, 1, true, true);
}

void Canvas::CollectParts(const RenderContext&, std::vector<RenderPart>& out) {
  painted_.clear();
  if (IsNested(*this)) return;  // the outer canvas paints it
  Collect(painted_);
  // Must run before the parts are emitted, so that part i stays painted_[i].
  std::erase_if(painted_, [](const Entry& e) { return e.alpha <= 0; });
  for (const Entry& e : painted_) {
    // Placement, clip and opacity are hashed along with the graphic's own state, so a move or fade
    // changes the value too.
    FrameHasher h;
    h.Add(e.localToPixels.a); h.Add(e.localToPixels.b); h.Add(e.localToPixels.c);
    h.Add(e.localToPixels.d); h.Add(e.localToPixels.tx); h.Add(e.localToPixels.ty);
    h.Add(e.rect.x); h.Add(e.rect.y); h.Add(e.rect.width); h.Add(e.rect.height);
    h.Add(e.clip.x); h.Add(e.clip.y); h.Add(e.clip.width); h.Add(e.clip.height);
    h.Add(e.alpha);
    e.graphic->HashUi(h);
    out.push_back({reinterpret_cast<uintptr_t>(e.graphic), h.value});
  }
}

UiDrawContext Canvas::DrawContext(Texture& target, const Entry& e, IntRect clip) const {
  // Pixels per own unit, including the scale of the object and its parents.
  float unit = std::sqrt(std::fabs(e.localToPixels.a * e.localToPixels.d - e.localToPixels.b * e.localToPixels.c));
  // The root of the determinant averages uneven scales: 2 by 8 gives 4. A collapsed transform
  // gives 0 and falls back to the canvas scale.
  return {target, e.localToPixels, e.rect, IntRect::Intersect(e.clip, clip), e.alpha, unit > 0 ? unit : scaleFactor()};
}

IntRect Canvas::PartBounds(const RenderContext& ctx, size_t index) {
  const Entry& e = painted_[index];
  UiDrawContext u = DrawContext(ctx.target, e, ctx.clip);
  return IntRect::Intersect(e.graphic->PixelBounds(u), e.clip);
}

IntRect Canvas::PartOpaqueRect(const RenderContext& ctx, size_t index) {
  const Entry& e = painted_[index];
  // A translucent entry lets what is behind it show through, so it reports no opaque area.
  if (e.alpha < 1) return {};
  UiDrawContext u = DrawContext(ctx.target, e, ctx.clip);
  return IntRect::Intersect(e.graphic->OpaqueRect(u), e.clip);
}

void Canvas::DrawPart(RenderContext& ctx, size_t index) {
  const Entry& e = painted_[index];
  UiDrawContext u = DrawContext(ctx.target, e, ctx.clip);
  if (!u.clip.Empty()) e.graphic->DrawUi(u);
}

void Canvas::OnEnable() {
  world().GetSubsystem<RenderSystem>().Add(this);
  world().GetSubsystem<UiSystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
  world().GetSubsystem<RenderSystem>().Remove(this);
  world().GetSubsystem<UiSystem>().RemoveCanvas(this);
}

Vec2 CanvasUtils::CanvasToWorldPoint(const RectTransform& rect) {
  Vec3 c[4];
  rect.GetWorldCorners(c);
  // Corners (2, 1), (6, 5) and (6, 1) at indices 0, 2 and 3 give (4, 3).
  float x = c[0].x + (c[3].x - c[0].x) * 0.5f;
  float y = c[0].y + (c[2].y - c[3].y) * 0.5f;
  return {x, y};
}

}  // namespace bg
