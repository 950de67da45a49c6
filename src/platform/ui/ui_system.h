#pragma once
// The UI's event system: lists the UI objects under a screen point (topmost first) and turns
// touches into pointer events for the components that handle them: down, up and click go to
// the nearest handler at or above the touched object, drags to the nearest drag handler (a
// scroll view or slider), so a button inside a scroll view still scrolls it.

#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace bg {

class Canvas;
class Graphic;

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;       // screen pixels, origin bottom left
  Vec2 pressPosition;
  Vec2 delta;          // since the last event
  GameObject* pressed = nullptr;  // the object the press landed on
};

// Implemented by UI components that react to the pointer.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool ReceivesPress() const { return true; }   // down, up, click
  virtual bool ReceivesDrag() const { return false; }  // begin drag, drag, end drag
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

struct RaycastHit {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
};

class UiSystem : public Subsystem {
 public:
  explicit UiSystem(World& world) : world_(world) {}

  // Every raycast target under the point, topmost first. A control (a press handler at or
  // above the graphic, or a graphic marked as a touch control) drawn smaller than
  // `minTouchSize` also takes points within that size around its middle, unless the point is
  // on a control drawn exactly there: of several, the one whose middle is nearest comes first,
  // ahead of the non-control under the point (nothing below that is reached).
  std::vector<RaycastHit> RaycastAll(Vec2 screenPoint) const;
  // The topmost object under the point, or null.
  GameObject* TopmostAt(Vec2 screenPoint) const;

  // The smallest square a finger can be sure to hit (screen pixels; the backend sets it from
  // the screen's density). 0: only what is drawn takes taps.
  float minTouchSize = 0;
  // A drag starts once the pointer has moved this far from the press (screen pixels).
  float dragThreshold = 10;
  // Pointer events are off while this is false (a screen locking its UI).
  bool pointerEnabled = true;

  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  void Update(World& world) override;
  int Order() const override { return -100; }  // before tweens and other subsystems

 private:
  struct Pointer {
    Vec2 pressPosition, lastPosition;
    ObjRef pressedObject;
    Ref<Component> pressHandler, dragHandler;
    bool dragging = false;
    bool eligibleForClick = true;
  };
  void Began(const Touch& t);
  void Moved(const Touch& t);
  void Ended(const Touch& t, bool canceled);
  std::vector<Canvas*> SortedCanvases() const;

  World& world_;
  std::vector<Canvas*> canvases_;
  std::unordered_map<int, Pointer> pointers_;
};

// The nearest component at or above `object` that handles presses (or drags), or null.
Component* FindPointerHandler(GameObject* object, bool drag);

}  // namespace bg
