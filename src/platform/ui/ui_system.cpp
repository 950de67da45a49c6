/*
 * Turns the frame's touches into pointer callbacks on UI components. A touch that begins is
 * hit-tested against the canvases from front to back, and the nearest press and drag handlers at
 * or above the front object are stored under its finger id. Later phases of that touch go to those
 * stored handlers wherever the finger is by then; only a click tests the position again. The entry
 * lives until the touch ends or is canceled, so a phase for an unknown finger does nothing.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace bg {

void UiSystem::AddCanvas(Canvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases_, canvas); }

// A canvas with another canvas anywhere above it is left out, so the list holds outermost canvases
// only.
std::vector<Canvas*> UiSystem::SortedCanvases() const {
  std::vector<Canvas*> sorted;
  for (Canvas* c : canvases_) {
    bool nested = false;
    for (GameObject* p = c->gameObject().parent(); p && !nested; p = p->parent()) {
      nested = p->GetComponent<Canvas>() != nullptr;
    }
    if (!nested) sorted.push_back(c);
  }
  // Topmost first: overlay before camera canvases, higher order first, later enabled first.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Canvas* a, const Canvas* b) {
    auto ga = static_cast<int>(a->sortingGroup()), gb = static_cast<int>(b->sortingGroup());
    if (ga != gb) return ga > gb;
    return a->order > b->order;
  });
  return sorted;
}

namespace {
// The search climbs from the graphic, so a plain label inside a button counts as a control too.
bool IsControl(const Graphic& g) {
  return g.touchControl || FindPointerHandler(&g.gameObject(), false) != nullptr;
}
}  // namespace

std::vector<RaycastHit> UiSystem::RaycastAll(Vec2 screen) const {
  std::vector<RaycastHit> hits;
  std::vector<Canvas::Entry> entries;
  // The nearest control whose touch area (not its drawing) holds the point, above every exact hit.
  RaycastHit near;
  float nearDistance = 0;
  for (Canvas* canvas : SortedCanvases()) {
    entries.clear();
    canvas->Collect(entries);
    float h = canvas->screenSize().y;
    Vec2 pixel{screen.x, h - screen.y};  // target pixels are y down
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const Canvas::Entry& e = *it;
      if (!e.graphic->raycastTarget || !e.blocksRaycasts) continue;
      const IntRect& c = e.clip;
      // The right and bottom edges are exclusive: a clip at x 0 with width 100 takes 99.5 but not
      // 100.
      if (pixel.x < static_cast<float>(c.x) || pixel.y < static_cast<float>(c.y) ||
          pixel.x >= static_cast<float>(c.x + c.width) || pixel.y >= static_cast<float>(c.y + c.height)) {
        continue;
      }
      // Testing in the graphic's own units keeps the hit exact for turned or scaled boxes.
      Vec2 local = e.localToPixels.Inverse().Apply(pixel);
      if (e.rect.Contains(local)) {
        hits.push_back({&e.graphic->gameObject(), e.graphic});
        continue;
      }
      // Once something is hit exactly, controls further back can no longer claim the point by
      // their enlarged area.
      if (minTouchSize <= 0 || !hits.empty()) continue;
      // The drawing's box in pixels, grown to the touch size around its middle.
      const Rect& r = e.rect;
      Vec2 corners[4] = {e.localToPixels.Apply({r.x, r.y}), e.localToPixels.Apply({r.x + r.width, r.y}),
                         e.localToPixels.Apply({r.x, r.y + r.height}),
                         e.localToPixels.Apply({r.x + r.width, r.y + r.height})};
      float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
      for (const Vec2& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
      const Vec2 middle{(x0 + x1) / 2, (y0 + y1) / 2};
      // Each axis grows only if it is too small: with minTouchSize 90, a 40 by 120 box gets half
      // sizes 45 and 60.
      const float halfW = std::max(x1 - x0, minTouchSize) / 2, halfH = std::max(y1 - y0, minTouchSize) / 2;
      const Vec2 d = pixel - middle;
      if (std::abs(d.x) > halfW || std::abs(d.y) > halfH || !IsControl(*e.graphic)) continue;
      // The strict comparison leaves a tie with the control met first, the one nearer the front.
      if (!near.graphic || d.Length() < nearDistance) {
        near = {&e.graphic->gameObject(), e.graphic};
        nearDistance = d.Length();
      }
    }
  }
  if (near.graphic && (hits.empty() || !IsControl(*hits.front().graphic))) hits.insert(hits.begin(), near);
  return hits;
}

GameObject* UiSystem::TopmostAt(Vec2 screen) const {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

// Disabled handlers and those refusing this kind of event are passed over and the climb goes on,
// so press and drag may end at different components.
Component* FindPointerHandler(GameObject* object, bool drag) {
  for (GameObject* o = object; o; o = o->parent()) {
    for (auto& c : o->components()) {
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (!h || !c->isActiveAndEnabled()) continue;
      if (drag ? h->ReceivesDrag() : h->ReceivesPress()) return c.get();
    }
  }
  return nullptr;
}

namespace {
PointerHandler* AsHandler(const Ref<Component>& c) {
  return c ? dynamic_cast<PointerHandler*>(c.get()) : nullptr;
}
}  // namespace

void UiSystem::Update(World&) {
  const auto& touches = world_.input.touches();
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began: Began(t); break;
      case TouchPhase::Moved: Moved(t); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended: Ended(t, false); break;
      case TouchPhase::Canceled: Ended(t, true); break;
    }
  }
}

// With pointerEnabled off the touch is still recorded, but without handlers, so it stays inert to
// its end even if events are switched on midway.
void UiSystem::Began(const Touch& t) {
  Pointer p;
  p.pressPosition = p.lastPosition = t.position;
  if (pointerEnabled) {
    auto hits = RaycastAll(t.position);
    GameObject* target = hits.empty() ? nullptr : hits.front().gameObject;
    p.pressedObject = target;
    p.pressHandler = FindPointerHandler(target, false);
    p.dragHandler = FindPointerHandler(target, true);
    PointerEvent e{t.fingerId, t.position, t.position, {}, target};
    if (auto* h = AsHandler(p.pressHandler)) h->OnPointerDown(e);
  }
  pointers_[t.fingerId] = p;
}

void UiSystem::Moved(const Touch& t) {
  auto it = pointers_.find(t.fingerId);
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  PointerEvent e{t.fingerId, t.position, p.pressPosition, t.position - p.lastPosition, p.pressedObject.get()};
  p.lastPosition = t.position;
  // Without a drag handler no drag starts, so the touch stays eligible for a click however far it
  // strays.
  if (!p.dragging && p.dragHandler && (t.position - p.pressPosition).Length() >= dragThreshold) {
    p.dragging = true;
    p.eligibleForClick = false;  // a drag is never also a click
    // The first delta spans the whole way from the press: moves of 4 and then 8 pixels along one
    // line give 12, so summed deltas lose nothing.
    e.delta = t.position - p.pressPosition;
    if (auto* h = AsHandler(p.dragHandler)) h->OnBeginDrag(e);
  }
  if (p.dragging) {
    if (auto* h = AsHandler(p.dragHandler)) h->OnDrag(e);
  }
}

void UiSystem::Ended(const Touch& t, bool canceled) {
  auto it = pointers_.find(t.fingerId);
  if (it == pointers_.end()) return;
  // Copied because the erase would leave a reference dangling; the entry is gone before any
  // callback runs.
  Pointer p = it->second;
  pointers_.erase(it);
  PointerEvent e{t.fingerId, t.position, p.pressPosition, t.position - p.lastPosition, p.pressedObject.get()};
  // Delivers the last stretch of a running drag; a release alone never starts one.
  if (t.position != p.lastPosition && p.dragging) {
    if (auto* h = AsHandler(p.dragHandler)) h->OnDrag(e);
  }
  if (auto* h = AsHandler(p.pressHandler)) h->OnPointerUp(e);
  if (!canceled && p.eligibleForClick && p.pressHandler) {
    // A click needs the release over the same handler as the press.
    Component* under = FindPointerHandler(TopmostAt(t.position), false);
    if (under == p.pressHandler.get()) {
      if (auto* h = AsHandler(p.pressHandler)) h->OnPointerClick(e);
    }
  }
  // Sent for canceled touches as well, so a handler that got OnBeginDrag is not left in its
  // dragging state.
  if (p.dragging) {
    if (auto* h = AsHandler(p.dragHandler)) h->OnEndDrag(e);
  }
}

}  // namespace bg
