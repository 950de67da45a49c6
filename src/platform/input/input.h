#pragma once
// Touches and mouse with phases, and the two keys the game answers. A backend (SDL, headless
// script) queues raw events; at the start of each frame Input turns them into touches whose
// phase changes at most once a frame, so a press and a release queued together are seen on two
// frames, as on a phone. A key is down for the one frame after it was queued.

#include <deque>
#include <vector>

#include "platform/core/math.h"

namespace bg {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Back: Escape, a phone's back key, the browser's back. Accept: Enter.
enum class Key { Back, Accept };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // screen pixels, origin at the bottom left
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // --- what the game reads during a frame
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<size_t>(index)]; }
  const std::vector<Touch>& touches() const { return touches_; }
  // The mouse mirrors finger 0 (button 0), as touch input does on a phone.
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mousePosition_; }
  // The key was pressed since the previous frame (however often: it counts once).
  bool GetKeyDown(Key key) const;

  // --- what a backend or a test script feeds in (screen pixels, origin bottom left)
  void QueuePress(int fingerId, Vec2 position);
  void QueueMove(int fingerId, Vec2 position);
  void QueueRelease(int fingerId, Vec2 position);
  void QueueCancel(int fingerId);
  void QueueKey(Key key);
  bool HasQueuedEvents() const { return !queue_.empty() || !queuedKeys_.empty(); }

  // Called once at the start of each frame by the World.
  void BeginFrame();

 private:
  struct Event {
    enum class Kind { Press, Move, Release, Cancel } kind;
    int fingerId;
    Vec2 position;
  };
  Touch* FindTouch(int fingerId);

  std::deque<Event> queue_;
  std::vector<Touch> touches_;
  Vec2 mousePosition_;
  bool mouseDown_ = false, mouseHeld_ = false, mouseUp_ = false;
  std::vector<Key> queuedKeys_, keysDown_;
};

}  // namespace bg
