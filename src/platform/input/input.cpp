#include "platform/input/input.h"

#include <algorithm>

namespace bg {

bool Input::GetMouseButtonDown(int button) const { return button == 0 && mouseDown_; }
bool Input::GetMouseButton(int button) const { return button == 0 && mouseHeld_; }
bool Input::GetMouseButtonUp(int button) const { return button == 0 && mouseUp_; }

void Input::QueuePress(int fingerId, Vec2 position) {
  queue_.push_back({Event::Kind::Press, fingerId, position});
}
void Input::QueueMove(int fingerId, Vec2 position) {
  queue_.push_back({Event::Kind::Move, fingerId, position});
}
void Input::QueueRelease(int fingerId, Vec2 position) {
  queue_.push_back({Event::Kind::Release, fingerId, position});
}
void Input::QueueCancel(int fingerId) { queue_.push_back({Event::Kind::Cancel, fingerId, {}}); }
void Input::QueueKey(Key key) { queuedKeys_.push_back(key); }

bool Input::GetKeyDown(Key key) const { return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end(); }

Touch* Input::FindTouch(int fingerId) {
  for (Touch& t : touches_) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

void Input::BeginFrame() {
  // Touches that ended last frame go away; the others rest until an event moves them.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  mouseDown_ = false;
  mouseUp_ = false;
  keysDown_ = std::move(queuedKeys_);
  queuedKeys_.clear();

  // Take queued events in order; a finger changes phase at most once per frame, so a later
  // event for a finger already changed this frame waits for the next frame. Moves of a finger
  // that only moved are merged into one.
  std::vector<int> changed;
  std::deque<Event> rest;
  while (!queue_.empty()) {
    Event e = queue_.front();
    queue_.pop_front();
    bool already = std::find(changed.begin(), changed.end(), e.fingerId) != changed.end();
    Touch* t = FindTouch(e.fingerId);
    if (already) {
      if (e.kind == Event::Kind::Move && t && t->phase == TouchPhase::Moved &&
          rest.empty()) {
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        if (e.fingerId == 0) mousePosition_ = e.position;
        continue;
      }
      rest.push_back(e);
      continue;
    }
    switch (e.kind) {
      case Event::Kind::Press:
        if (t) {  // a press without a release: end the old touch first
          rest.push_back(e);
          t->phase = TouchPhase::Canceled;
          break;
        }
        touches_.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
        if (e.fingerId == 0) {
          mouseDown_ = true;
          mouseHeld_ = true;
        }
        break;
      case Event::Kind::Move:
        if (!t) continue;  // a move of no touch (mouse hover) changes nothing
        t->deltaPosition = e.position - t->position;
        t->position = e.position;
        t->phase = TouchPhase::Moved;
        break;
      case Event::Kind::Release:
        if (!t) continue;
        t->deltaPosition = e.position - t->position;
        t->position = e.position;
        t->phase = TouchPhase::Ended;
        if (e.fingerId == 0) {
          mouseUp_ = true;
          mouseHeld_ = false;
        }
        break;
      case Event::Kind::Cancel:
        if (!t) continue;
        t->phase = TouchPhase::Canceled;
        if (e.fingerId == 0) {
          mouseUp_ = true;
          mouseHeld_ = false;
        }
        break;
    }
    if (e.fingerId == 0 && e.kind != Event::Kind::Cancel) mousePosition_ = e.position;
    changed.push_back(e.fingerId);
  }
  queue_ = std::move(rest);
}

}  // namespace bg
